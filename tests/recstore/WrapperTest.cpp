#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"

using namespace DataMag;
using Common::DateTime;
using RecstoreTest::TempDatabase;

namespace {

class Wrapper : public TempDatabase {
protected:
    void SetUp() override { db.open(buildConnectionString(path(), "")); }
    CADODatabase db;
};

TEST_F(Wrapper, QueryWithoutRowsOpensEmpty) {
    CADORecordset rs(db);
    ASSERT_TRUE(rs.open("   \n\tSELECT * FROM PreStoreData WHERE ID = ?", {std::int64_t{1}}));
    EXPECT_EQ(0, rs.recordCount());
    EXPECT_TRUE(rs.atEnd());
    EXPECT_EQ("   \n\tSELECT * FROM PreStoreData WHERE ID = ?", rs.getQuery());
}

TEST_F(Wrapper, NullColumnsReadAsZeroEmptyAndNullDate) {
    db.execute("INSERT INTO SmsQueueData (USERID, Mobile, Message, ReceiveTime, SendTime, "
               "DataType, ComPort, SendCount) VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
               "NULL)");
    CADORecordset rs(db);
    ASSERT_TRUE(rs.open("SELECT * FROM SmsQueueData"));
    ASSERT_EQ(1, rs.recordCount());
    rs.moveFirst();
    int number = 42;
    std::string text = "x";
    DateTime date(2020, 1, 1);
    EXPECT_TRUE(rs.getLong("SendCount", number));
    EXPECT_EQ(0, number);
    EXPECT_TRUE(rs.getText("Mobile", text));
    EXPECT_EQ("", text);
    EXPECT_TRUE(rs.getDateTime("SendTime", date));
    EXPECT_TRUE(date.isNull());
}

TEST_F(Wrapper, ColumnReadsConvertByType) {
    CADORecordset rs(db);
    ASSERT_TRUE(rs.open("SELECT 42 AS i, 2.5 AS r, '  17abc' AS t, 'abc' AS w, "
                        "'2024-03-05 06:07:08' AS d"));
    rs.moveFirst();
    std::string text;
    EXPECT_TRUE(rs.getText("i", text));
    EXPECT_EQ("42", text);
    EXPECT_TRUE(rs.getText("r", text));
    EXPECT_EQ("2.500", text);
    int number = 0;
    EXPECT_TRUE(rs.getLong("t", number));
    EXPECT_EQ(17, number) << "leading blanks skipped, digits up to the first other character";
    EXPECT_TRUE(rs.getLong("w", number));
    EXPECT_EQ(0, number);

    DateTime date;
    EXPECT_TRUE(rs.getDateTime("d", date));
    EXPECT_EQ(DateTime(2024, 3, 5, 6, 7, 8), date);
    date = DateTime(2000, 1, 1);
    EXPECT_FALSE(rs.getDateTime("w", date)) << "not a date";
    EXPECT_EQ(DateTime(2000, 1, 1), date) << "output unchanged";
    EXPECT_FALSE(rs.getDateTime("i", date));
}

TEST_F(Wrapper, DateColumnsTakeAFormatAndBindDatesAsText) {
    db.execute("INSERT INTO SmsStatus (Mobile, ReceiveTime) VALUES (?, ?)",
               {std::string("1"), DateTime(2024, 3, 5, 6, 7, 8)});
    db.execute("INSERT INTO SmsStatus (Mobile, ReceiveTime) VALUES (?, ?)",
               {std::string("2"), DateTime::null()});
    CADORecordset rs(db);
    ASSERT_TRUE(rs.open("SELECT ReceiveTime, typeof(ReceiveTime) AS kind FROM SmsStatus "
                        "ORDER BY ID"));
    ASSERT_EQ(2, rs.recordCount());
    rs.moveFirst();
    std::string text;
    rs.getText("ReceiveTime", text);
    EXPECT_EQ("2024-03-05 06:07:08", text);
    rs.getText("ReceiveTime", text, "%d/%m/%Y");
    EXPECT_EQ("05/03/2024", text);
    rs.getText("kind", text);
    EXPECT_EQ("text", text);
    rs.moveNext();
    rs.getText("kind", text);
    EXPECT_EQ("null", text);
    rs.moveNext();
    EXPECT_TRUE(rs.atEnd());
}

TEST_F(Wrapper, SyntaxErrorRaisesAndRecordsTheQuery) {
    CADORecordset rs(db);
    const std::string query = "SELEC * FROM PreStoreData";
    try {
        rs.open(query);
        FAIL() << "open returned";
    } catch (const CADOException& e) {
        EXPECT_EQ(1u, e.getCode()); // SQLITE_ERROR
        EXPECT_NE(std::string::npos, e.getDescription().find("syntax error"));
    }
    EXPECT_EQ(1u, rs.getLastErrorCode());
    const std::string& record = rs.getLastErrorString();
    EXPECT_EQ(0u, record.rfind("Query = " + query +
                                   "\nCADORecordset Error\n\tCode = 00000001\n"
                                   "\tCode meaning = SQL logic error\n\tSource = SQLite\n"
                                   "\tDescription = ",
                               0))
        << record;

    EXPECT_THROW(db.execute("UPDATE NoSuchTable SET a = 1"), CADOException);
    EXPECT_EQ(0u, db.getLastErrorString().rfind("Connection String = ", 0));
    EXPECT_NE(std::string::npos, db.getLastErrorString().find("no such table"));
}

TEST_F(Wrapper, ReadingAMissingColumnOrPastTheEndRaises) {
    CADORecordset rs(db);
    ASSERT_TRUE(rs.open("SELECT 1 AS one"));
    rs.moveFirst();
    int value = 0;
    EXPECT_TRUE(rs.getLong("ONE", value)) << "names are matched without regard to case";
    EXPECT_THROW(rs.getLong("two", value), CADOException);
    rs.moveNext();
    EXPECT_THROW(rs.getLong("one", value), CADOException);
}

TEST_F(Wrapper, StatementTextHoldsOneStatementOnly) {
    db.execute("INSERT INTO PreStoreData (Mobile) VALUES ('1')");
    EXPECT_THROW(db.execute("DELETE FROM PreStoreData; DELETE FROM SmsQueueData"), CADOException);
    CADORecordset rs(db);
    EXPECT_THROW(rs.open("SELECT 1; DELETE FROM PreStoreData"), CADOException);
    ASSERT_TRUE(rs.open("SELECT count(*) AS n FROM PreStoreData"));
    int n = 0;
    rs.getLong("n", n);
    EXPECT_EQ(1, n);
    EXPECT_TRUE(db.execute("DELETE FROM PreStoreData; -- trailing comment"));
    EXPECT_EQ(1, db.getRecordsAffected());
}

TEST_F(Wrapper, ClosedConnectionFailsWithInvalidPointer) {
    db.close();
    EXPECT_FALSE(db.isOpen());
    try {
        db.execute("DELETE FROM PreStoreData");
        FAIL();
    } catch (const CADOException& e) {
        EXPECT_EQ(0x80004003u, e.getCode());
    }
    CADORecordset rs(db);
    EXPECT_THROW(rs.open("SELECT 1"), CADOException);
    EXPECT_EQ(0x80004003u, rs.getLastErrorCode());
}

} // namespace
