// The registry reader of the configuration: path variables named with "reg" read their values from
// the registry key store. Installed at start-up, before the configuration is read.
#pragma once

void InstallRegistryServices();
