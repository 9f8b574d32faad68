#pragma once

namespace test {

// Number of global operator new calls so far in this program, on any thread. Referencing it
// links in a replacement operator new that counts; take the difference around the code that
// must not allocate (an audio callback, a ring buffer write).
long allocationCount();

} // namespace test
