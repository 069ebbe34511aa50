#pragma once
#include <QString>

// The processor's address width as text: "64" on a 64-bit machine, "32" otherwise.
QString ProcessorWidth();
