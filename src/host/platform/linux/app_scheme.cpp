/*
 * Registers the app scheme with a WebKit context and serves the application's own pages from the
 * embedded asset table. A request must name the scheme's one origin followed by a path; its asset
 * is decompressed and sent whole, with its content type and status 200.
 */
#include "host/platform/linux/app_scheme.h"

#include <gio/gio.h>

#include <string>

namespace host {

namespace {

// A secure scheme of our own with one host, so that every application-local
// page has the same origin, "app://local".
constexpr const char* scheme = "app";
constexpr std::string_view host_name = "local";
constexpr std::string_view origin = "app://local";

// Hands the string to a GBytes without copying: the heap string lives until GLib calls the free
// function, when the last reference drops.
GBytes* bytes_of(std::string text) {
    auto* owned = new std::string{std::move(text)};
    return g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        owned);
}

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// The page bytes are served exactly as they were before compression, with
// their content type and no other header: no content-security policy.
void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& assets = *static_cast<const AssetTable*>(data);
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    const EmbeddedAsset* asset = nullptr;
    if (uri.starts_with(origin) && uri.substr(origin.size()).starts_with('/')) {
        asset = assets.find(path);
    }
    if (asset == nullptr) {
        fail(request, G_IO_ERROR_NOT_FOUND,
             "no page at " + std::string{uri} + " among the application's own pages");
        return;
    }
    auto bytes = decompress(*asset);
    if (!bytes) {
        fail(request, G_IO_ERROR_INVALID_DATA, bytes.error().message);
        return;
    }
    // The size is read before the bytes are moved into the GBytes.
    auto size = static_cast<gint64>(bytes->size());
    GBytes* body = bytes_of(std::move(*bytes));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, std::string{asset->content_type}.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The response keeps the stream and the stream the bytes, so this function's own references
    // can go.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

}  // namespace

std::string app_page_uri(std::string_view page) {
    if (page.starts_with('/')) {
        page.remove_prefix(1);
    }
    return std::string{origin} + "/" + std::string{page};
}

bool is_app_page(const url::Url& address) {
    // A port, even on the right host, makes another origin, so it is refused.
    return address.scheme() == scheme && address.hostname() == host_name && address.port().empty();
}

void register_app_scheme(WebKitWebContext* context, const AssetTable& assets) {
    // The table goes in as handler data with no destroy function, hence the lifetime rule; serve
    // only reads it.
    webkit_web_context_register_uri_scheme(context, scheme, serve, const_cast<AssetTable*>(&assets),
                                           nullptr);
    // Marked secure, so its pages are treated like https pages.
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), scheme);
}

}  // namespace host
