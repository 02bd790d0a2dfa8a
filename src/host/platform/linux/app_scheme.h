#pragma once

// The scheme through which windows load the application's own pages, served
// from the embedded asset table.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "host/assets.h"
#include "url/url.h"

namespace host {

// The address of an application-local page, such as "index.html".
std::string app_page_uri(std::string_view page);

// Whether the address is one of the application's own pages: its origin is
// the one the scheme serves them on.
bool is_app_page(const url::Url& address);

// The table must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace host
