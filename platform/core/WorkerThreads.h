// How many threads the host lets a plug-in's long operations use (a terrain build,
// for one). One process-wide setting, so a host sets it once and every module it
// loads reads the same value. 1 (serial) until the host sets it.
#pragma once

// Values below 1 are taken as 1.
void SetWorkerThreadCount(int threads);
int WorkerThreadCount();
