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
    <name>BackgroundRunner</name>
    <message>
        <source>请稍候</source>
        <translation>Please wait</translation>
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
    <message>
        <source>Ostrel商务PelmoV%1</source>
        <translation>Ostrel Business PelmoV%1</translation>
    </message>
    <message>
        <source>Database: %1</source>
        <translation>Database: %1</translation>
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
    <message>
        <source>发送设置</source>
        <translation>Send settings</translation>
    </message>
    <message>
        <source>短信编码与有效期</source>
        <translation>SMS encoding and validity</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>上传、网页、重发与HTTP接口的设置</source>
        <translation>Upload, web pages, resending and HTTP interface</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright</source>
        <translation>Display program information, version number and copyright</translation>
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
        <source>信号</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>运营商</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>今日发送</source>
        <translation>Sent today</translation>
    </message>
    <message>
        <source>，重新连接中</source>
        <translation>, reconnecting</translation>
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
        <source>检测结束，端口列表已更新。</source>
        <translation>Detection finished; the port list is updated.</translation>
    </message>
</context>
<context>
    <name>ExportRunner</name>
    <message>
        <source>正在导出记录</source>
        <translation>Exporting records</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>导出已取消</source>
        <translation>Export cancelled</translation>
    </message>
    <message>
        <source>已导出%1条记录到%2</source>
        <translation>%1 records exported to %2</translation>
    </message>
</context>
<context>
    <name>FailReasonText</name>
    <message>
        <source>空号</source>
        <translation>Unassigned number</translation>
    </message>
    <message>
        <source>运营商禁止</source>
        <translation>Barred by operator</translation>
    </message>
    <message>
        <source>呼叫受限</source>
        <translation>Call barred</translation>
    </message>
    <message>
        <source>短信被拒收</source>
        <translation>SMS rejected</translation>
    </message>
    <message>
        <source>对方不可用</source>
        <translation>Destination out of service</translation>
    </message>
    <message>
        <source>用户无法识别</source>
        <translation>Unidentified subscriber</translation>
    </message>
    <message>
        <source>业务被拒绝</source>
        <translation>Facility rejected</translation>
    </message>
    <message>
        <source>未知用户</source>
        <translation>Unknown subscriber</translation>
    </message>
    <message>
        <source>网络故障</source>
        <translation>Network out of order</translation>
    </message>
    <message>
        <source>临时故障</source>
        <translation>Temporary failure</translation>
    </message>
    <message>
        <source>网络拥塞</source>
        <translation>Network congestion</translation>
    </message>
    <message>
        <source>资源不可用</source>
        <translation>Resources unavailable</translation>
    </message>
    <message>
        <source>未开通此业务</source>
        <translation>Service not subscribed</translation>
    </message>
    <message>
        <source>业务未实现</source>
        <translation>Service not implemented</translation>
    </message>
    <message>
        <source>短信参考号无效</source>
        <translation>Invalid message reference</translation>
    </message>
    <message>
        <source>消息无效</source>
        <translation>Invalid message</translation>
    </message>
    <message>
        <source>缺少必要信息</source>
        <translation>Mandatory information missing</translation>
    </message>
    <message>
        <source>消息类型不存在</source>
        <translation>Message type unknown</translation>
    </message>
    <message>
        <source>消息与协议状态不符</source>
        <translation>Message not compatible with protocol state</translation>
    </message>
    <message>
        <source>信息单元不存在</source>
        <translation>Information element unknown</translation>
    </message>
    <message>
        <source>协议错误</source>
        <translation>Protocol error</translation>
    </message>
    <message>
        <source>网络互通错误</source>
        <translation>Interworking error</translation>
    </message>
    <message>
        <source>模块故障</source>
        <translation>Modem failure</translation>
    </message>
    <message>
        <source>模块短信服务被占用</source>
        <translation>Modem SMS service reserved</translation>
    </message>
    <message>
        <source>操作不允许</source>
        <translation>Operation not allowed</translation>
    </message>
    <message>
        <source>操作不支持</source>
        <translation>Operation not supported</translation>
    </message>
    <message>
        <source>PDU参数无效</source>
        <translation>Invalid PDU parameter</translation>
    </message>
    <message>
        <source>文本参数无效</source>
        <translation>Invalid text parameter</translation>
    </message>
    <message>
        <source>未插SIM卡</source>
        <translation>No SIM card</translation>
    </message>
    <message>
        <source>需要PIN码</source>
        <translation>SIM PIN required</translation>
    </message>
    <message>
        <source>需要PH-SIM PIN码</source>
        <translation>PH-SIM PIN required</translation>
    </message>
    <message>
        <source>SIM卡故障</source>
        <translation>SIM failure</translation>
    </message>
    <message>
        <source>SIM卡忙</source>
        <translation>SIM busy</translation>
    </message>
    <message>
        <source>SIM卡错误</source>
        <translation>SIM wrong</translation>
    </message>
    <message>
        <source>需要PUK码</source>
        <translation>SIM PUK required</translation>
    </message>
    <message>
        <source>需要PIN2码</source>
        <translation>SIM PIN2 required</translation>
    </message>
    <message>
        <source>需要PUK2码</source>
        <translation>SIM PUK2 required</translation>
    </message>
    <message>
        <source>存储器故障</source>
        <translation>Memory failure</translation>
    </message>
    <message>
        <source>存储位置无效</source>
        <translation>Invalid memory index</translation>
    </message>
    <message>
        <source>存储器已满</source>
        <translation>Memory full</translation>
    </message>
    <message>
        <source>短信中心号码未知</source>
        <translation>SMSC address unknown</translation>
    </message>
    <message>
        <source>无网络服务</source>
        <translation>No network service</translation>
    </message>
    <message>
        <source>网络超时</source>
        <translation>Network timeout</translation>
    </message>
    <message>
        <source>不需要确认</source>
        <translation>No acknowledgement expected</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>模块错误(码 %1)</source>
        <translation>Modem error (code %1)</translation>
    </message>
    <message>
        <source>%1(码 %2)</source>
        <translation>%1 (code %2)</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>模块拒绝发送</source>
        <translation>Modem refused to send</translation>
    </message>
    <message>
        <source>内容无法编码</source>
        <translation>Text cannot be encoded</translation>
    </message>
    <message>
        <source>模块无响应(第%1条)</source>
        <translation>No modem prompt (part %1)</translation>
    </message>
    <message>
        <source>不支持远程信息互通</source>
        <translation>Telematic interworking not supported</translation>
    </message>
    <message>
        <source>不支持0类短信</source>
        <translation>Short message type 0 not supported</translation>
    </message>
    <message>
        <source>无法替换短信</source>
        <translation>Cannot replace short message</translation>
    </message>
    <message>
        <source>协议标识错误</source>
        <translation>Protocol identifier error</translation>
    </message>
    <message>
        <source>不支持此编码方式</source>
        <translation>Data coding scheme not supported</translation>
    </message>
    <message>
        <source>不支持此短信类别</source>
        <translation>Message class not supported</translation>
    </message>
    <message>
        <source>编码方式错误</source>
        <translation>Data coding scheme error</translation>
    </message>
    <message>
        <source>不支持此短信格式</source>
        <translation>Message format not supported</translation>
    </message>
    <message>
        <source>短信中心忙</source>
        <translation>Service centre busy</translation>
    </message>
    <message>
        <source>未开通短信中心服务</source>
        <translation>No service centre subscription</translation>
    </message>
    <message>
        <source>短信中心系统故障</source>
        <translation>Service centre system failure</translation>
    </message>
    <message>
        <source>目标地址无效</source>
        <translation>Invalid destination address</translation>
    </message>
    <message>
        <source>目标号码被禁止</source>
        <translation>Destination barred</translation>
    </message>
    <message>
        <source>重复短信被拒绝</source>
        <translation>Duplicate message rejected</translation>
    </message>
    <message>
        <source>不支持此有效期格式</source>
        <translation>Validity period format not supported</translation>
    </message>
    <message>
        <source>不支持此有效期</source>
        <translation>Validity period not supported</translation>
    </message>
    <message>
        <source>SIM卡短信存储已满</source>
        <translation>SIM message storage full</translation>
    </message>
    <message>
        <source>未指明的错误</source>
        <translation>Unspecified error</translation>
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
        <source>没有选择文件！</source>
        <translation>No file chosen!</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>去掉号码库中已有的号码</source>
        <translation>Leave out numbers already stored</translation>
    </message>
    <message>
        <source>，去掉已有号码%1个</source>
        <translation>, %1 already stored left out</translation>
    </message>
    <message>
        <source>，跳过%1行</source>
        <translation>, %1 lines skipped</translation>
    </message>
    <message>
        <source>，文件未读完</source>
        <translation>, file not read to the end</translation>
    </message>
    <message>
        <source>跳过的行（前%1行）：</source>
        <translation>Skipped lines (first %1):</translation>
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
    <name>LivePage</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Text</translation>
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
    <message>
        <source>模板发送</source>
        <translation>Send from template</translation>
    </message>
    <message>
        <source>正在删除%1个号码…</source>
        <translation>Deleting %1 numbers…</translation>
    </message>
    <message>
        <source>正在统计号码…</source>
        <translation>Counting numbers…</translation>
    </message>
    <message>
        <source>正在加入发送队列（%1个号码）…</source>
        <translation>Queueing (%1 numbers)…</translation>
    </message>
    <message>
        <source>
其中%1个号码已退订，不发送。</source>
        <translation>
%1 of them unsubscribed and are left out.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>OstrelCardSms</source>
        <translation>OstrelCardSms</translation>
    </message>
    <message>
        <source>The database cannot be used:
%1</source>
        <translation>The database cannot be used:
%1</translation>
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
    <name>RecordFilterBar</name>
    <message>
        <source>号码</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>全部端口</source>
        <translation>All ports</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Com</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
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
    <message>
        <source>导出</source>
        <translation>Export</translation>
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
    <name>SendSettingsDlg</name>
    <message>
        <source>5分钟（默认）</source>
        <translation>5 minutes (default)</translation>
    </message>
    <message>
        <source>1小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>6小时</source>
        <translation>6 hours</translation>
    </message>
    <message>
        <source>12小时</source>
        <translation>12 hours</translation>
    </message>
    <message>
        <source>1天</source>
        <translation>1 day</translation>
    </message>
    <message>
        <source>2天</source>
        <translation>2 days</translation>
    </message>
    <message>
        <source>3天</source>
        <translation>3 days</translation>
    </message>
    <message>
        <source>1周</source>
        <translation>1 week</translation>
    </message>
    <message>
        <source>63周（最长）</source>
        <translation>63 weeks (longest)</translation>
    </message>
    <message>
        <source>发送设置</source>
        <translation>Send settings</translation>
    </message>
    <message>
        <source>只含英文字母等GSM字符的短信用7位编码发送（每条160字）</source>
        <translation>Send texts of GSM characters only in 7-bit code (160 a message)</translation>
    </message>
    <message>
        <source>其他（%1）</source>
        <translation>Other (%1)</translation>
    </message>
    <message>
        <source>有效期</source>
        <translation>Validity</translation>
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
    <message>
        <source>绑定端口</source>
        <translation>Bound port</translation>
    </message>
    <message>
        <source>送达状态</source>
        <translation>Delivery</translation>
    </message>
    <message>
        <source>失败原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>Any</translation>
    </message>
    <message>
        <source>等待回执</source>
        <translation>Awaiting receipt</translation>
    </message>
    <message>
        <source>已送达</source>
        <translation>Delivered</translation>
    </message>
    <message>
        <source>失败(码 %1)</source>
        <translation>Failed (code %1)</translation>
    </message>
    <message>
        <source>正在投递</source>
        <translation>Still trying</translation>
    </message>
    <message>
        <source>回执超时</source>
        <translation>No receipt in time</translation>
    </message>
</context>
<context>
    <name>SmsReceiveReplyDataLivingPage</name>
    <message>
        <source>短信回复实况</source>
        <translation>Live replies</translation>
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
        <source>状态：</source>
        <translation>State: </translation>
    </message>
    <message>
        <source>短信：#%1</source>
        <translation> SMS: #%1</translation>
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
    <message>
        <source>所属短信</source>
        <translation>Message</translation>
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
    <name>SmsSendingQueuePage</name>
    <message>
        <source>正在发送的短信</source>
        <translation>Sending now</translation>
    </message>
    <message>
        <source>发送端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>开始发送</source>
        <translation>Started at</translation>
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
        <source>发送者</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Queued at</translation>
    </message>
    <message>
        <source>刷新数据</source>
        <translation>Refresh</translation>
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
    <name>StatisticsPage</name>
    <message>
        <source>按日统计</source>
        <translation>By day</translation>
    </message>
    <message>
        <source>按小时统计</source>
        <translation>By hour</translation>
    </message>
    <message>
        <source>按端口统计</source>
        <translation>By port</translation>
    </message>
    <message>
        <source>按运营商统计</source>
        <translation>By operator</translation>
    </message>
    <message>
        <source>每日回复</source>
        <translation>Replies by day</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>统计数据读取失败：%1</source>
        <translation>Cannot read the statistics: %1</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>回复</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>运营商</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>未指定</source>
        <translation>None</translation>
    </message>
    <message>
        <source>端口%1</source>
        <translation>Com%1</translation>
    </message>
</context>
<context>
    <name>SystemSettingsDlg</name>
    <message>
        <source>系统参数</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>回复上传</source>
        <translation>Reply upload</translation>
    </message>
    <message>
        <source>上传地址</source>
        <translation>Upload URL</translation>
    </message>
    <message>
        <source>上传密钥</source>
        <translation>Upload key</translation>
    </message>
    <message>
        <source>网页</source>
        <translation>Web pages</translation>
    </message>
    <message>
        <source>服务热线</source>
        <translation>Hotline</translation>
    </message>
    <message>
        <source>网址</source>
        <translation>Web</translation>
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
        <source>发送</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>每发几条读取SIM卡短信</source>
        <translation>Read the SIM after every N sent</translation>
    </message>
    <message>
        <source>失败自动重发次数</source>
        <translation>Automatic resends</translation>
    </message>
    <message>
        <source>重发间隔（秒）</source>
        <translation>Resend delay (seconds)</translation>
    </message>
    <message>
        <source>短信编码与有效期…</source>
        <translation>Encoding and validity…</translation>
    </message>
    <message>
        <source>HTTP接口</source>
        <translation>HTTP interface</translation>
    </message>
    <message>
        <source>监听地址</source>
        <translation>Listen address</translation>
    </message>
    <message>
        <source>访问令牌</source>
        <translation>Access token</translation>
    </message>
    <message>
        <source>证书文件</source>
        <translation>Certificate file</translation>
    </message>
    <message>
        <source>私钥文件</source>
        <translation>Private key file</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>“%1”不是网页地址，请以http://或https://开头。</source>
        <translation>&quot;%1&quot; is not a web address; start it with http:// or https://.</translation>
    </message>
    <message>
        <source>“%1”不是监听地址，请写成“地址:端口”。</source>
        <translation>&quot;%1&quot; is not a listen address; write it as &quot;address:port&quot;.</translation>
    </message>
    <message>
        <source>群发</source>
        <translation>Campaigns</translation>
    </message>
    <message>
        <source>免打扰开始</source>
        <translation>Quiet hours from</translation>
    </message>
    <message>
        <source>免打扰结束</source>
        <translation>Quiet hours until</translation>
    </message>
    <message>
        <source>退订回复词</source>
        <translation>Unsubscribe words</translation>
    </message>
    <message>
        <source>不设置</source>
        <translation>None</translation>
    </message>
    <message>
        <source>“%1”不是时间，请写成“时:分”，例如22:00。</source>
        <translation>&quot;%1&quot; is not a time; write it as &quot;HH:MM&quot;, for example 22:00.</translation>
    </message>
</context>
<context>
    <name>TemplateSendDlg</name>
    <message>
        <source>模板发送</source>
        <translation>Send from template</translation>
    </message>
    <message>
        <source>CSV文件：第一行为列名，第一列为号码</source>
        <translation>CSV file: first line names the columns, first column is the number</translation>
    </message>
    <message>
        <source>模板名称</source>
        <translation>Template name</translation>
    </message>
    <message>
        <source>保存模板</source>
        <translation>Save template</translation>
    </message>
    <message>
        <source>短信内容，字段写作 {姓名}</source>
        <translation>Message; write a field as {name}</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>号码文件</source>
        <translation>Number file</translation>
    </message>
    <message>
        <source>已存模板</source>
        <translation>Saved templates</translation>
    </message>
    <message>
        <source>短信内容</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>选择已存模板</source>
        <translation>Choose a saved template</translation>
    </message>
    <message>
        <source>请填写模板名称和短信内容</source>
        <translation>Please fill in the template name and the message</translation>
    </message>
    <message>
        <source>号码文件无法打开：%1</source>
        <translation>Cannot open the number file: %1</translation>
    </message>
    <message>
        <source>共%1个号码；最长一条（第%2行）分%3条发送：%4</source>
        <translation>%1 numbers; the longest (line %2) goes as %3 SMS: %4</translation>
    </message>
    <message>
        <source>号码文件中没有号码</source>
        <translation>The number file has no numbers</translation>
    </message>
    <message>
        <source>%1行号码无效，不发送（第%2行）</source>
        <translation>%1 lines with invalid numbers, not sent (lines %2)</translation>
    </message>
    <message>
        <source>号码文件中没有这些字段：%1</source>
        <translation>The number file lacks these fields: %1</translation>
    </message>
    <message>
        <source>%1个号码的字段为空（第%2行）</source>
        <translation>%1 numbers with empty fields (lines %2)</translation>
    </message>
    <message>
        <source>请输入短信内容</source>
        <translation>Please type a message</translation>
    </message>
    <message>
        <source>短信太长，无法发送</source>
        <translation>The message is too long to send</translation>
    </message>
    <message>
        <source>提交失败</source>
        <translation>Queueing failed</translation>
    </message>
    <message>
        <source>已提交%1条短信</source>
        <translation>%1 messages queued</translation>
    </message>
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
    <message>
        <source>发送中</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>统计报表</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>群发任务</source>
        <translation>Campaigns</translation>
    </message>
    <message>
        <source>黑名单</source>
        <translation>Blacklist</translation>
    </message>
</context>
</TS>
