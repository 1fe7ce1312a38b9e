// The list window classes, registered under the test module when the program
// starts, as the module's entry point registers them.
#include "ListFixtures.h"

namespace listtest {
namespace {

const bool kRegistered = [] {
    for (NodeList list :
         {NodeList::Splines, NodeList::Platforms, NodeList::Insert, NodeList::UVWMap})
        RegisterListClass(list, Module());
    return true;
}();

} // namespace
} // namespace listtest
