// What the print system (CUPS) says about a destination before a print and about the job after it.
#pragma once

#include <string>

namespace ui {

namespace print_queue {

// Throws AppError "The printer did not accept the print job" (followed by ": " and the printer's state message when
// it has one) when the destination is missing, rejects jobs or is stopped.
void RequireAcceptingJobs(const std::string& destination);

// The highest id among this user's jobs on the destination, 0 when there is none.
int LastJobId(const std::string& destination);

// Throws AppError unless a job later than jobBefore is queued on the destination: the print system's message for the
// last request when it gave one, else "The printer did not accept the print job".
void RequireQueuedJob(const std::string& destination, int jobBefore);

}  // namespace print_queue

}  // namespace ui
