#pragma once

#include "corekit/DateTime.h"

#include <string>

// One value type per table row; each field carries its column's name.
namespace DataMag {

using Common::DateTime;

struct ComPortData {
    int Index = -1;
    int SuccessCount = 0;
    int FailCount = 0;
    std::string UserID;
    std::string MobileNo;
    int Speed = 100;
    std::string Band = "9600";
    int ID = -1;
    // The host that drives the port; empty on a database of one machine.
    std::string Host;
};

// Queue states of SmsInfoData::DataType.
enum SmsQueueState { SmsWaiting = 0, SmsStopped = 1, SmsFailed = 2, SmsSent = 3 };

struct SmsInfoData {
    SmsInfoData();

    int ID = 0;
    std::string USERID;
    std::string Mobile;
    std::string Message;
    DateTime SendTime;
    DateTime ReceiveTime;
    int SendCount = 0;
    int ComPort = 0;
    int DataType = SmsWaiting;
    // In flight between the claim and the modem's final answer for the last
    // part: the port (0 = not in flight), since when, and the claiming
    // process ("host:pid:starttime").
    int ClaimPort = 0;
    DateTime ClaimTime;
    std::string ClaimOwner;
    int SentPort = 0; // the port that sent or failed it; ComPort is the binding
    std::string FailReason;
    int Priority = 0;     // claims take the highest first, then the oldest
    int Delivery = -1;    // DeliveryState of a sent message; -1 none yet
    int DeliveryCode = 0; // the failing TP-Status when Delivery is failed
    int CampaignID = 0;   // the campaign it belongs to; 0 none (a test message)
};

struct ReplyMessage {
    int ID = 0;
    std::string Mobile;
    std::string Message;
    DateTime ReceiveTime; // zero date, valid
    std::string BandMobile;
    std::string UserID;
};

struct SmsStatus {
    int ID = 0;
    std::string Mobile;
    std::string Status;
    DateTime ReceiveTime; // zero date, valid
    int QueueID = 0;      // the queue row the report was matched to; 0 none
};

struct PrestoreData {
    int ID = 0;
    std::string Mobile;
};

} // namespace DataMag
