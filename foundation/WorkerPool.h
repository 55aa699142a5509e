// A small pool of threads, one per core, started on first use and joined at exit, for the
// independent parts of one computation. Jobs must not depend on the order they run in; each
// job writes only its own results, so the pooled and the serial run give the same values.
#pragma once

#include <functional>

// Runs job(0) .. job(count - 1), on the pool's threads and the calling one, and returns when
// all have finished. Calls from two threads at once share the pool, and so does a call from
// inside a job. An exception from a job is rethrown here once all have run.
void ParallelFor(int count, const std::function<void(int)>& job);

// false runs every ParallelFor in the calling thread (for the tests that compare the two);
// gives the setting before.
bool UseWorkerPool(bool use);

// The threads ParallelFor can use, the calling one included.
int WorkerPoolSize();
