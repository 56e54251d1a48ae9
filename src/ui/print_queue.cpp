// The print-system questions of a print, over libcups.
#include "ui/print_queue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/app_error.h"

namespace ui {

namespace print_queue {

namespace {

constexpr const char* kRefused = "The printer did not accept the print job";

}  // namespace

void RequireAcceptingJobs(const std::string& destination) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, destination.c_str(), nullptr);
  if (dest == nullptr) throw common::AppError(kRefused);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* message = cupsGetOption("printer-state-message", dest->num_options, dest->options);
  const bool takesJobs = (accepting == nullptr || std::strcmp(accepting, "false") != 0) &&
                         (state == nullptr || std::atoi(state) != IPP_PSTATE_STOPPED);
  const std::string why = message != nullptr && *message != '\0' ? std::string(": ") + message : std::string();
  cupsFreeDests(1, dest);
  if (!takesJobs) throw common::AppError(kRefused + why);
}

int LastJobId(const std::string& destination) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, destination.c_str(), 1, CUPS_WHICHJOBS_ALL);
  int last = 0;
  for (int i = 0; i < count; ++i) last = std::max(last, jobs[i].id);
  cupsFreeJobs(count, jobs);
  return last;
}

void RequireQueuedJob(const std::string& destination, int jobBefore) {
  // The print layer submits the job through libcups in this thread, so its outcome is libcups' last error.
  const ipp_status_t status = cupsLastError();
  const std::string message = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
  if (LastJobId(destination) > jobBefore) return;
  throw common::AppError(status > IPP_STATUS_OK_EVENTS_COMPLETE && !message.empty() ? message : kRefused);
}

}  // namespace print_queue

}  // namespace ui
