// The global sound mixer and display device of the run time, made from the sound and display
// subsystems. Installed at start-up, before the device settings are read.
#pragma once

void InstallDeviceServices();
