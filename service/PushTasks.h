// The two server tasks of the push connection: "TCPLink" starts the client
// towards the push server, "TCPLogin" signs it in once it is connected.
#pragma once

class TaskRun;

// "TCPLink": the owner window receives pushed messages ("TCPMsg"); the
// server is the configured one (appconfig pc_push_server, pc_push_port, port
// 8098 when not given), else what "GetStaticConf" stored, waited for in
// steps of 1000 ms; then the client starts. Posts 0.
int TaskTcpLink(TaskRun& run);

// "TCPLogin": waits, in steps of 2000 ms, until the client is connected, then
// sends the login with the account's uid and password, as its session's
// login (the client sends it only while that session runs). Posts nothing.
int TaskTcpLogin(TaskRun& run);
