/*
 * Gives the event family its name and no operations.
 */
#include "families/makers.h"

namespace host::families {

CommandFamily event_family(std::shared_ptr<FamilyState> state) {
    (void)state;
    return CommandFamily{"event"};
}

}  // namespace host::families
