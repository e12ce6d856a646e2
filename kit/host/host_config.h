// PCBOARD.DAT, read by line number into HostConfig.
#pragma once

void read_host_config();
