# One INTERFACE target carries the language standard, warnings, hardening and
# sanitizer switches; every target of the project links it.
option(OSTREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(OSTREL_WERROR "Treat warnings as errors" OFF)

add_library(ostrel_common_cfg INTERFACE)
target_compile_features(ostrel_common_cfg INTERFACE cxx_std_20)
target_compile_options(ostrel_common_cfg INTERFACE
    -Wall -Wextra -Wformat=2 -Wshadow -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-qual -Wundef
    -fstack-protector-strong)
# Every program states the one version of the project.
target_compile_definitions(ostrel_common_cfg INTERFACE OSTREL_VERSION="${PROJECT_VERSION}")
# The fortified libc calls need the optimiser; the library's own checks
# (bounds of vector, string, span) are on in the unoptimised test build.
target_compile_definitions(ostrel_common_cfg INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>
    $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
target_link_options(ostrel_common_cfg INTERFACE -Wl,-z,relro -Wl,-z,now)
# g++ 12's optimiser reports -Wrestrict for plain string concatenation
# ("text" + std::string) inside libstdc++'s own headers, a known false alarm
# of that compiler; it would stop every optimised -Werror build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(ostrel_common_cfg INTERFACE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-restrict>)
endif()
if(OSTREL_WERROR)
    target_compile_options(ostrel_common_cfg INTERFACE -Werror)
endif()
if(OSTREL_SANITIZE)
    target_compile_options(ostrel_common_cfg INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(ostrel_common_cfg INTERFACE -fsanitize=address,undefined)
endif()
