// The abstract lock levels: out-of-line constructors and destructors, so their
// virtual tables are emitted (and exported) here.
#include "CSuperMutex.h"

namespace OsMng {

CSuperMutex::CSuperMutex() = default;
CSuperMutex::~CSuperMutex() = default;
CGenericMutex::CGenericMutex() = default;
CGenericMutex::~CGenericMutex() = default;

} // namespace OsMng
