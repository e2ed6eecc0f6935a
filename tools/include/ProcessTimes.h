#pragma once
// The measuring tools' clocks of their own process (tools/zelvrand-pacing.cpp has the POSIX
// forms, tools/win32/ProcessTimes.cpp Windows').

// The CPU time the process has used, user and system, in seconds.
double CpuSeconds();
// Milliseconds since the system started the process.
double ProcessAgeMs();
