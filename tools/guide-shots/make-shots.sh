#!/bin/sh
# Takes the user guide's pictures: a fresh working folder with one port on
# the modem simulator and a few queued messages, the window offscreen.
#   tools/guide-shots/make-shots.sh BUILD-DIR OUTPUT-FOLDER
set -eu
BUILD=$(realpath "$1")
OUT=$(realpath "$2")
WORK=$(mktemp -d)
trap 'kill $SIM 2>/dev/null || true; rm -rf "$WORK"' EXIT
cd "$WORK"
export QT_QPA_PLATFORM=offscreen
"$BUILD/app/OstrelCardSms" --quit-after-ms 500
"$BUILD/tools/modemsim/modemsim" --link "$WORK/ttyModem3" --cds --inject-every 3 >/dev/null 2>&1 &
SIM=$!
sleep 1
sqlite3 OstrelData.db "INSERT INTO ComPort(\"Index\", Speed, Band) VALUES (3, 1200, '115200');
  INSERT INTO SystemSetting(ItemName, ItemValue) VALUES ('Comport3Device', '$WORK/ttyModem3');
  INSERT INTO SmsQueueData(USERID, Mobile, Message) VALUES ('Admin', '13800138000', '你好，明天上午十点开会');
  INSERT INTO SmsQueueData(USERID, Mobile, Message) VALUES ('Admin', '13900139000', '你好，明天上午十点开会');
  INSERT INTO SmsQueueData(USERID, Mobile, Message) VALUES ('Admin', '13700137000', '你好，明天上午十点开会');
  INSERT INTO PreStoreData(Mobile) VALUES ('13800138000'), ('13900139000'), ('13700137000');"
"$BUILD/tools/guide-shots/guide-shots" "$OUT"
