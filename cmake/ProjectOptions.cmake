# One INTERFACE target carries the language standard, warnings and sanitizer
# switches; every target of the project links it.
option(OSTREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(OSTREL_WERROR "Treat warnings as errors" OFF)

add_library(ostrel_common_cfg INTERFACE)
target_compile_features(ostrel_common_cfg INTERFACE cxx_std_20)
target_compile_options(ostrel_common_cfg INTERFACE -Wall -Wextra)
if(OSTREL_WERROR)
    target_compile_options(ostrel_common_cfg INTERFACE -Werror)
endif()
if(OSTREL_SANITIZE)
    target_compile_options(ostrel_common_cfg INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(ostrel_common_cfg INTERFACE -fsanitize=address,undefined)
endif()
