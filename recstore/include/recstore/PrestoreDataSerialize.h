#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/Records.h"

#include <vector>

namespace DataMag {

// Store of table PreStoreData, the pre-stored destination numbers.
class PrestoreDataSerialize : public DataSerialize {
public:
    int getPrestoreData(const std::string& condition, int pageSize, int pageIndex,
                        std::vector<PrestoreData>& rows);
    int getPrestoreData(const std::string& condition, std::vector<PrestoreData>& rows);
    int addPrestoreData(const PrestoreData& row);
    int addPrestoreDatas(const std::vector<PrestoreData>& rows);
    int getPrestoreDataCount();
    int deletePrestoreData(const std::string& condition);

protected:
    int parseData(CADORecordset& rs, PrestoreData& row);
};

} // namespace DataMag
