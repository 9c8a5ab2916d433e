#pragma once

// A page that shows rows of the database: it reads them again on request,
// staying on the page it shows.
class DataView {
public:
    virtual ~DataView() = default;
    virtual void refreshData() = 0;
};
