#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/Records.h"

#include <vector>

namespace DataMag {

// Store of table ComPort, one row per configured serial port.
class ComportDataSerialize : public DataSerialize {
public:
    int getAllComport(std::vector<ComPortData>& ports);
    int getComport(int port, ComPortData& row);
    int addComport(const ComPortData& row);
    int updateComport(const ComPortData& row);
    void removeComport(int port);
    void addSucessCount(int amount, int port);
    void addFailCount(int amount, int port);
    void clearSuccessCount(int port);
    void clearFailCount(int port);

protected:
    int parseData(CADORecordset& rs, ComPortData& row);
};

} // namespace DataMag
