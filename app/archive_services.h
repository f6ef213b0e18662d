// The archive reader of the file search list: the environment opens every configured archive
// through it. Installed at start-up, before the configuration is read.
#pragma once

void InstallArchiveServices();
