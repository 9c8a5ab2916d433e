<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ADMainWebsitePage</name>
    <message>
        <source>Ostrel商务PelmoV1.0</source>
        <translation>Ostrel Business PelmoV1.0</translation>
    </message>
    <message>
        <source>通过GSM短信猫群发短信，接收回复和状态回执。
在“发送端口”页启动端口，在“预存队列”页输入内容后发送。</source>
        <translation>Sends bulk SMS through GSM modems and collects replies and delivery receipts.
Start ports on the &quot;Ports&quot; page; type a message on the &quot;Stored numbers&quot; page and send it.</translation>
    </message>
    <message>
        <source>Ostrel 软件 版权所有</source>
        <translation>© Ostrel Software</translation>
    </message>
</context>
<context>
    <name>BlankWebView</name>
    <message>
        <source>待发送：%1 条
已发送：%2 条
失败：%3 条
运行端口：%4/%5</source>
        <translation>Waiting: %1
Sent: %2
Failed: %3
Ports running: %4/%5</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Ostrel商务PelmoV1.0</source>
        <translation>Ostrel Business PelmoV1.0</translation>
    </message>
    <message>
        <source>Ostrel 软件 版权所有</source>
        <translation>© Ostrel Software</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>关于Ostrel</source>
        <translation>About Ostrel</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>  服务热线：</source>
        <translation>  Hotline: </translation>
    </message>
    <message>
        <source> 网址：</source>
        <translation> Web: </translation>
    </message>
    <message>
        <source>短信互动服务</source>
        <translation>SMS interaction</translation>
    </message>
    <message>
        <source>短信营销服务</source>
        <translation>SMS marketing</translation>
    </message>
    <message>
        <source>短信营销</source>
        <translation>SMS marketing</translation>
    </message>
    <message>
        <source>短信导入</source>
        <translation>Import numbers</translation>
    </message>
    <message>
        <source>从文件导入</source>
        <translation>Import from file</translation>
    </message>
    <message>
        <source>导入文件</source>
        <translation>Import a file</translation>
    </message>
    <message>
        <source>粘贴或手动输入</source>
        <translation>Paste or type</translation>
    </message>
    <message>
        <source>手工录入</source>
        <translation>Type numbers</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>检测端口</source>
        <translation>Detect ports</translation>
    </message>
    <message>
        <source>检测端口号</source>
        <translation>Detect port numbers</translation>
    </message>
    <message>
        <source>号码规则</source>
        <translation>Number rules</translation>
    </message>
    <message>
        <source>Ostrel短信网</source>
        <translation>Ostrel SMS web</translation>
    </message>
    <message>
        <source>关于我们</source>
        <translation>About us</translation>
    </message>
    <message>
        <source>刷新数据</source>
        <translation>Refresh</translation>
    </message>
</context>
<context>
    <name>ComportConfigDlg</name>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>发送状态</source>
        <translation>Send state</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>发送速度</source>
        <translation>Send speed</translation>
    </message>
    <message>
        <source>条/小时</source>
        <translation>msgs/hour</translation>
    </message>
    <message>
        <source>成功条数</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>失败条数</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>端口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>绑定用户</source>
        <translation>Bound user</translation>
    </message>
    <message>
        <source>对应号码</source>
        <translation>SIM number</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Com%1端口</source>
        <translation>Com%1 port</translation>
    </message>
    <message>
        <source>/dev/serial/by-id 下的名字在重新插拔后不变</source>
        <translation>Names under /dev/serial/by-id stay the same after a re-plug</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Com%1端口设置</source>
        <translation>Com%1 port settings</translation>
    </message>
    <message>
        <source>自动启动</source>
        <translation>Auto-start</translation>
    </message>
    <message>
        <source>程序启动时自动启动这个端口</source>
        <translation>Start this port when the program starts</translation>
    </message>
</context>
<context>
    <name>ComportManangerPage</name>
    <message>
        <source>端口列表</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>启动选中</source>
        <translation>Start ticked</translation>
    </message>
    <message>
        <source>启动所有</source>
        <translation>Start all</translation>
    </message>
    <message>
        <source>停止选中</source>
        <translation>Stop ticked</translation>
    </message>
    <message>
        <source>停止所有</source>
        <translation>Stop all</translation>
    </message>
    <message>
        <source>端口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>成功数目</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>失败条数</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Com%1：没有对应的设备</source>
        <translation>Com%1: no device</translation>
    </message>
    <message>
        <source>Com%1 设备：%2</source>
        <translation>Com%1 device: %2</translation>
    </message>
    <message>
        <source>Com%1 设备：%2（%3）</source>
        <translation>Com%1 device: %2 (%3)</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>设置参数</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>测试短信</source>
        <translation>Test message…</translation>
    </message>
    <message>
        <source>主机</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>请求启动，等待主机%1</source>
        <translation>Start asked, waiting for host %1</translation>
    </message>
    <message>
        <source>请求停止，等待主机%1</source>
        <translation>Stop asked, waiting for host %1</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>主机%1报告于 %2</source>
        <translation>Reported by host %1 at %2</translation>
    </message>
    <message>
        <source>%1 于 %2 请求</source>
        <translation>Asked by %1 at %2</translation>
    </message>
    <message>
        <source>主机 %1 长时间没有心跳</source>
        <translation>Host %1 has sent no heartbeat for too long</translation>
    </message>
</context>
<context>
    <name>DoCheckComportDlg</name>
    <message>
        <source>检测端口</source>
        <translation>Detect ports</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>比特率</source>
        <translation>Bit rate</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>检测发送端口</source>
        <translation>Detect sending ports</translation>
    </message>
    <message>
        <source>必须退出发送服务，才能进行端口检测!</source>
        <translation>Stop sending before detecting ports!</translation>
    </message>
    <message>
        <source>开始自动检测端口!</source>
        <translation>Port detection starts now.</translation>
    </message>
    <message>
        <source>正在检测或正在发送数据，请停止任务后再检测</source>
        <translation>Detection or sending is running; stop it first.</translation>
    </message>
    <message>
        <source>检测结束，重启软件后检测配置才会被加载！！！！</source>
        <translation>Detection finished. Restart the program to load the ports found.</translation>
    </message>
</context>
<context>
    <name>ImportFileStyleDlg</name>
    <message>
        <source>文本文件 (*.txt);;CSV 文件 (*.csv)</source>
        <translation>Text files (*.txt);;CSV files (*.csv)</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>文件内容格式</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>每行一个号码</source>
        <translation>One number a line</translation>
    </message>
    <message>
        <source>杂乱无章的号码</source>
        <translation>Numbers in free text</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导入%1个号码</source>
        <translation>%1 numbers imported</translation>
    </message>
    <message>
        <source>从文件导入号码</source>
        <translation>Import numbers from a file</translation>
    </message>
    <message>
        <source>导入%1个号码，跳过%2行</source>
        <translation>%1 numbers imported, %2 lines skipped</translation>
    </message>
    <message>
        <source>
跳过的行：</source>
        <translation>
Skipped lines:</translation>
    </message>
    <message>
        <source>没有选择文件！</source>
        <translation>No file chosen!</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
</context>
<context>
    <name>ImportProgressRunner</name>
    <message>
        <source>正在导入号码，已读取%1个号码</source>
        <translation>Importing numbers: %1 read</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导入号码</source>
        <translation>Import numbers</translation>
    </message>
</context>
<context>
    <name>InputMobileNumberDlg</name>
    <message>
        <source>粘贴或手动输入号码(每行一个号码):</source>
        <translation>Paste or type numbers (one a line):</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>粘贴或手动输入号码</source>
        <translation>Paste or type numbers</translation>
    </message>
</context>
<context>
    <name>PortStateText</name>
    <message>
        <source>发送</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>设备断开</source>
        <translation>Device gone</translation>
    </message>
    <message>
        <source>无法打开：设备不存在</source>
        <translation>Cannot open: no such device</translation>
    </message>
    <message>
        <source>无法打开：设备被占用</source>
        <translation>Cannot open: device busy</translation>
    </message>
    <message>
        <source>无法打开：没有权限（请把用户加入 dialout 组）</source>
        <translation>Cannot open: no permission (add the user to the dialout group)</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>Cannot open</translation>
    </message>
    <message>
        <source>初始化失败</source>
        <translation>Init failed</translation>
    </message>
    <message>
        <source>未注册网络</source>
        <translation>Not registered</translation>
    </message>
    <message>
        <source>端口忙</source>
        <translation>Port busy</translation>
    </message>
    <message>
        <source>重新连接</source>
        <translation>Reconnecting</translation>
    </message>
    <message>
        <source>主机失联</source>
        <translation>Host lost</translation>
    </message>
</context>
<context>
    <name>PrestoreDataPage</name>
    <message>
        <source>
其中%1个号码已退订，不发送。</source>
        <translation>
%1 of them unsubscribed and are left out.</translation>
    </message>
    <message>
        <source>预存号码</source>
        <translation>Stored numbers</translation>
    </message>
    <message>
        <source>手机号码</source>
        <translation>Mobile number</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>刷新数据</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Delete ticked</translation>
    </message>
    <message>
        <source>发送所选</source>
        <translation>Send to ticked</translation>
    </message>
    <message>
        <source>发送全部</source>
        <translation>Send to all</translation>
    </message>
    <message>
        <source>输入内容：</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>%1字，每条号码%2条短信</source>
        <translation>%1 characters, %2 SMS per number</translation>
    </message>
    <message>
        <source>请输入短信内容！</source>
        <translation>Please type a message!</translation>
    </message>
    <message>
        <source>没有可发送的号码！</source>
        <translation>No numbers to send to!</translation>
    </message>
    <message>
        <source>发送给%1个号码，每个号码%2条短信（%3字）。</source>
        <translation>Send to %1 numbers, %2 SMS each (%3 characters).</translation>
    </message>
    <message>
        <source>
其中%1个号码重复。</source>
        <translation>
%1 of the numbers are duplicates.</translation>
    </message>
    <message>
        <source>
确定发送吗？</source>
        <translation>
Send now?</translation>
    </message>
    <message>
        <source>去除重复号码</source>
        <translation>Remove duplicate numbers</translation>
    </message>
    <message>
        <source>发送失败！</source>
        <translation>Sending failed!</translation>
    </message>
    <message>
        <source>已加入发送队列 %1 条</source>
        <translation>%1 messages queued</translation>
    </message>
    <message>
        <source>
没有正在发送的端口，请在端口列表中启动端口。</source>
        <translation>
No port is running; start one in the port list.</translation>
    </message>
</context>
<context>
    <name>ReceiptText</name>
    <message>
        <source>已送达</source>
        <translation>Delivered</translation>
    </message>
    <message>
        <source>尚未送达(码 %1)</source>
        <translation>Not delivered yet (code %1)</translation>
    </message>
    <message>
        <source>失败(码 %1)</source>
        <translation>Failed (code %1)</translation>
    </message>
</context>
<context>
    <name>ReceivedRecordPage</name>
    <message>
        <source>刷新数据</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Delete ticked</translation>
    </message>
</context>
<context>
    <name>RecordListPage</name>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>输入页码后按回车</source>
        <translation>Type a page number and press Enter</translation>
    </message>
    <message>
        <source>第%1页/共%2页，共%3条</source>
        <translation>Page %1 of %2, %3 rows</translation>
    </message>
    <message>
        <source>共0条</source>
        <translation>0 rows</translation>
    </message>
</context>
<context>
    <name>RecordPager</name>
    <message>
        <source>第%1页/共%2页</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>SettingMobileHeaderDlg</name>
    <message>
        <source>移动：</source>
        <translation>China Mobile:</translation>
    </message>
    <message>
        <source>电信：</source>
        <translation>China Telecom:</translation>
    </message>
    <message>
        <source>联通：</source>
        <translation>China Unicom:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>号码规则</source>
        <translation>Number rules</translation>
    </message>
</context>
<context>
    <name>SmsFailSendQueuePage</name>
    <message>
        <source>失败队列</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>重新发送</source>
        <translation>Send again</translation>
    </message>
</context>
<context>
    <name>SmsQueuePage</name>
    <message>
        <source>发送者</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>接收者</source>
        <translation>Recipient</translation>
    </message>
    <message>
        <source>信息内容</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Queued at</translation>
    </message>
    <message>
        <source>发送时间</source>
        <translation>Sent at</translation>
    </message>
    <message>
        <source>发送次数</source>
        <translation>Attempts</translation>
    </message>
    <message>
        <source>发送端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>刷新数据</source>
        <translation>Refresh</translation>
    </message>
</context>
<context>
    <name>SmsReceiveReplyDataLivingPage</name>
    <message>
        <source>短信回复实况</source>
        <translation>Live replies</translation>
    </message>
    <message>
        <source>到达时间</source>
        <translation>Arrived</translation>
    </message>
    <message>
        <source>号码：</source>
        <translation>Number: </translation>
    </message>
    <message>
        <source>内容：</source>
        <translation>Text: </translation>
    </message>
    <message>
        <source>绑定用户：</source>
        <translation>Bound user: </translation>
    </message>
    <message>
        <source>绑定号码：</source>
        <translation>Bound number: </translation>
    </message>
</context>
<context>
    <name>SmsReceiveStatusLivingPage</name>
    <message>
        <source>短信状态实况</source>
        <translation>Live receipts</translation>
    </message>
    <message>
        <source>号码：</source>
        <translation>Number: </translation>
    </message>
    <message>
        <source>到达时间：</source>
        <translation>Arrived: </translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>State: </translation>
    </message>
</context>
<context>
    <name>SmsReceiveStatusPage</name>
    <message>
        <source>短信状态</source>
        <translation>Receipts</translation>
    </message>
    <message>
        <source>手机号码</source>
        <translation>Mobile number</translation>
    </message>
    <message>
        <source>返回时间</source>
        <translation>Received at</translation>
    </message>
    <message>
        <source>返回状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
</context>
<context>
    <name>SmsReplyMsgPage</name>
    <message>
        <source>回复记录</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>回复内容</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>接收时间</source>
        <translation>Received at</translation>
    </message>
    <message>
        <source>绑定用户</source>
        <translation>Bound user</translation>
    </message>
    <message>
        <source>绑定号码</source>
        <translation>Bound number</translation>
    </message>
    <message>
        <source>回复号码</source>
        <translation>Replied from</translation>
    </message>
</context>
<context>
    <name>SmsSendDataLivingPage</name>
    <message>
        <source>发送实况</source>
        <translation>Live sending</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>State: </translation>
    </message>
    <message>
        <source>成功 </source>
        <translation>Sent </translation>
    </message>
    <message>
        <source>失败 </source>
        <translation>Failed </translation>
    </message>
    <message>
        <source>号码：</source>
        <translation>Number: </translation>
    </message>
    <message>
        <source>内容：</source>
        <translation>Text: </translation>
    </message>
</context>
<context>
    <name>SmsSendQueuePage</name>
    <message>
        <source>发送队列</source>
        <translation>Queue</translation>
    </message>
    <message>
        <source>停止选中</source>
        <translation>Stop ticked</translation>
    </message>
</context>
<context>
    <name>SmsSendedQueuePage</name>
    <message>
        <source>发送记录</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>重发所选</source>
        <translation>Resend ticked</translation>
    </message>
</context>
<context>
    <name>SmsStopQueuePage</name>
    <message>
        <source>停发队列</source>
        <translation>Held</translation>
    </message>
    <message>
        <source>重发所选</source>
        <translation>Resend ticked</translation>
    </message>
</context>
<context>
    <name>TestComportMsgDlg</name>
    <message>
        <source>目标手机：（使用端口号Com%1发送）</source>
        <translation>Recipients (sent through Com%1):</translation>
    </message>
    <message>
        <source>内容：</source>
        <translation>Text: </translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1字，%2条</source>
        <translation>%1 characters, %2 SMS</translation>
    </message>
    <message>
        <source>单端口测试短信</source>
        <translation>Test message on one port</translation>
    </message>
</context>
<context>
    <name>createSheetPages</name>
    <message>
        <source>群发任务</source>
        <translation>Campaigns</translation>
    </message>
    <message>
        <source>黑名单</source>
        <translation>Blacklist</translation>
    </message>
    <message>
        <source>发送端口</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>预存队列</source>
        <translation>Stored numbers</translation>
    </message>
    <message>
        <source>发送队列</source>
        <translation>Queue</translation>
    </message>
    <message>
        <source>成功队列</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>失败队列</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>停发队列</source>
        <translation>Held</translation>
    </message>
    <message>
        <source>状态回执</source>
        <translation>Receipts</translation>
    </message>
    <message>
        <source>回复短信</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>发送实况</source>
        <translation>Live sending</translation>
    </message>
    <message>
        <source>回执实况</source>
        <translation>Live receipts</translation>
    </message>
    <message>
        <source>回复实况</source>
        <translation>Live replies</translation>
    </message>
    <message>
        <source>关于Ostrel</source>
        <translation>About Ostrel</translation>
    </message>
</context>
<context>
    <name>TemplateSendDlg</name>
    <message>
        <source>发送给%1个号码。</source>
        <translation>Send to %1 numbers.</translation>
    </message>
    <message>
        <source>
其中%1个号码已退订，不发送。</source>
        <translation>
%1 of them unsubscribed and are left out.</translation>
    </message>
    <message>
        <source>
确定发送吗？</source>
        <translation>
Send now?</translation>
    </message>
</context>
<context>
    <name>CampaignConfirmDlg</name>
    <message>
        <source>确认群发</source>
        <translation>Confirm the campaign</translation>
    </message>
    <message>
        <source>定时发送</source>
        <translation>Start at</translation>
    </message>
    <message>
        <source>去除重复号码</source>
        <translation>Send repeated numbers once</translation>
    </message>
    <message>
        <source>任务名称：</source>
        <translation>Campaign name:</translation>
    </message>
    <message>
        <source>开始时间：</source>
        <translation>Start:</translation>
    </message>
</context>
<context>
    <name>CampaignPage</name>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>停止发送</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>继续发送</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>重发失败</source>
        <translation>Resend failed</translation>
    </message>
    <message>
        <source>任务名称</source>
        <translation>Campaign</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>总数</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>已发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已送达</source>
        <translation>Delivered</translation>
    </message>
    <message>
        <source>待发送</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>已停发</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>预计剩余</source>
        <translation>Time left</translation>
    </message>
    <message>
        <source>约%1分</source>
        <translation>about %1 min</translation>
    </message>
    <message>
        <source>约%1小时%2分</source>
        <translation>about %1 h %2 min</translation>
    </message>
    <message>
        <source>群发任务读取失败：%1</source>
        <translation>Campaigns could not be read: %1</translation>
    </message>
    <message>
        <source>立即</source>
        <translation>At once</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>BlacklistPage</name>
    <message>
        <source>回复退订</source>
        <translation>Unsubscribed by reply</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Added by hand</translation>
    </message>
    <message>
        <source>导入黑名单</source>
        <translation>Import blacklist</translation>
    </message>
    <message>
        <source>文本文件 (*.txt *.csv);;所有文件 (*)</source>
        <translation>Text files (*.txt *.csv);;All files (*)</translation>
    </message>
    <message>
        <source>导出黑名单</source>
        <translation>Export blacklist</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>手机号码，多个用逗号分隔</source>
        <translation>Mobile numbers, separated by commas</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Delete selected</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>手机号码</source>
        <translation>Mobile number</translation>
    </message>
    <message>
        <source>加入时间</source>
        <translation>Added</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>黑名单读取失败：%1</source>
        <translation>The blacklist could not be read: %1</translation>
    </message>
    <message>
        <source>共%1个号码</source>
        <translation>%1 numbers</translation>
    </message>
    <message>
        <source>请输入手机号码</source>
        <translation>Please enter a mobile number</translation>
    </message>
    <message>
        <source>导入失败：%1</source>
        <translation>Import failed: %1</translation>
    </message>
    <message>
        <source>导入%1个号码</source>
        <translation>%1 numbers imported</translation>
    </message>
    <message>
        <source>已导出到%1</source>
        <translation>Exported to %1</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
</context>
</TS>
