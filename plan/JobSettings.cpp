/*
 * Gives the default number of decodes run at once: the machine's ideal thread count, kept between
 * 1 and 8.
 */
#include "plan/JobSettings.h"

#include <QThread>

#include <algorithm>

int DefaultDecodeSlots()
{
    // For example, 12 threads give 8 and 4 threads give 4.
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}
