/*
 * Records the calling process's id, taken from getpid and stored unsigned.
 */
#include "platform/process/MDProcess.h"

#include <unistd.h>

void MDProcess::setProcessInfo() { m_processId = static_cast<unsigned int>(getpid()); }
