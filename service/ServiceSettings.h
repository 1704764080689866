// Timing and trust settings of the service client.
//
// Every pause and limit of the server tasks and both transports lives here,
// so tests can shorten them instead of waiting out an 11-attempt retry or a
// one-minute time-out. The program runs with the defaults.
#pragma once

#include <string>

struct ServiceTiming {
    int retryPauseMs = 1000;            // ms paused after every retry of a request
    int startWaitMs = 300;              // ms a new start waits for the object's previous worker
    int connectTimeoutMs = 15000;       // ms the plain transport waits for its connection
    int receiveTimeoutMs = 60000;       // ms the plain transport waits for any byte of head or body
    int httpsConnectTimeoutMs = 10000;  // ms the HTTPS transport waits for its connection
    int httpsTotalTimeoutMs = 60000;    // ms one HTTPS exchange may take in all
};

// The timing every request uses from now on (any thread).
void SetServiceTiming(const ServiceTiming& timing);
ServiceTiming GetServiceTiming();

// The PEM file of the authorities HTTPS trusts. Empty (the default) means:
// appconfig.ini pc_ca_file when it names one, else the system's store.
// Certificates are always verified; this only chooses whom to trust.
void SetHttpsCaFile(const std::string& gbkPath);
std::string GetHttpsCaFile();
