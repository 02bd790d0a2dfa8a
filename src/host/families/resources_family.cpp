// The resources family: a page lets go of a resource it made.

#include <cstdint>

#include "host/families/makers.h"

namespace host::families {

CommandFamily resources_family(std::shared_ptr<FamilyState> state) {
    CommandFamily family{"resources"};
    family.add("close", immediate([state](const Invocation& call) -> Result<Json> {
                   auto id = id_arg(call.args, "rid");
                   if (!id) {
                       return std::unexpected(id.error());
                   }
                   auto closed = state->resources.close(page_of(call.caller), *id);
                   if (!closed) {
                       return std::unexpected(closed.error());
                   }
                   return nullptr;
               }));
    // Whatever a page made goes with it.
    family.on_page_gone(
        [state](const Caller& page) { state->resources.release_page(page_of(page)); });
    return family;
}

}  // namespace host::families
