// The one rule of trust: which content the engine trusts with what can run
// programs, load native code or read and write arbitrary files, and which
// requesters may read the machine's own files. The request pump and the
// script host both ask here, and nowhere else.
//
// Trusted content: local files ("file:", "home:", bare absolute paths), the
// application's own archive ("this://app/") and the engine's built-in
// resources ("dravin:"). Everything else is not: documents fetched over the
// network, "data:" URLs, another archive host and unknown schemes.
//
// Content with no address of its own - the empty URL of markup handed over
// as text, and "about:" - is never trusted by itself: it has the trust of
// whoever made it.
//
// A document's trust is fixed when it is made, from its URL and from its
// maker: the lowest of the two. The maker is the document on whose behalf
// the request, the window or the script that made it ran; the application
// itself (the host, the engine interface, a windowless start script) is
// trusted. So a window, frame or popup a document makes never has more
// trust than that document, whatever URL it shows.
//
// Every request made on a document's behalf names that document
// (request::doc); a request that names none is the application's own. The
// pump refuses local files, the application's archive and its resources to
// a requester it does not trust.
//
// Beside its trust, a document has an origin (origin_id): the scripts of
// one origin may reach each other's documents, those of another may not
// (the script host draws that line). The origin of a URL with a scheme, a
// host and a port is those three (tool::url::origin); any other URL (data:,
// an unknown scheme) gives content an opaque origin of its own, which no
// other document shares; content with no address of its own has its
// maker's. Every trusted document acts for the application: the
// application's party (document_party) is one for all of them, each other
// document's party its origin.
//
// Costs: a few byte comparisons per question; an origin is looked up in a
// process-wide table (under a lock) when a document is made. Any thread.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace html {

class document;
class request;

// Ordered: the lower of two wins wherever content of one comes from the
// other.
enum class trust : uint8_t { untrusted = 0, trusted = 1 };

// An origin, or a party, as a number kept for the process's life: the same
// origin text always gives the same number, and an opaque origin a number
// no other document has.
using origin_id = uint32_t;
// No origin: nobody's (a closed script context, a node of no document).
inline constexpr origin_id no_origin = 0;
// The party of the application and of everything it trusts.
inline constexpr origin_id application_party = 1;

constexpr trust lowest(trust a, trust b) { return a < b ? a : b; }

// Whether the content of a URL is trusted by itself. False for the empty
// URL and "about:", which name no content of their own.
bool is_trusted_url(tool::slice<char> url);

// The trust of content under the URL made for a maker of the given trust:
// the maker's for a URL with no content of its own, else the lower of the
// URL's and the maker's.
trust content_trust(tool::slice<char> url, trust maker);

// A document's trust; no document at all (a script or a request of the
// application itself) is trusted.
trust document_trust(const document* d);

// The trust of the requester of a request: the lowest of its trust limit,
// of the document it names and of the document of its destination
// element; trusted when it names neither and has no limit.
trust requester_trust(const request* rq);

// Whether the URL reads the machine's own files: "file:", "home:" or a bare
// absolute path.
bool is_local_file_url(tool::slice<char> url);

// Whether the URL names what is the application's own: the machine's files
// (is_local_file_url), its archive ("this:") or its resource table
// ("res:"). The pump refuses these to a requester it does not trust before
// any archive, host or loader is asked for them.
bool is_application_url(tool::slice<char> url);

// The origin of a URL's own content: the number of its scheme, host and
// port when it has them, else a new opaque origin; no_origin for the empty
// URL and "about:", which have no content of their own.
origin_id url_origin(tool::slice<char> url);

// The origin of content under the URL made for a maker of that origin: the
// maker's for a URL with no content of its own (a new opaque origin when
// the maker has none), else the URL's own.
origin_id content_origin(tool::slice<char> url, origin_id maker);

// A document's origin; the application's party for no document at all.
origin_id document_origin(const document* d);

// The origin of the requester of a request: that of the document it names,
// else of its destination element's document, else the application's.
origin_id requester_origin(const request* rq);

// Who a document's scripts act for: the application's party for a trusted
// document (and for no document at all), else the document's origin.
origin_id document_party(const document* d);

// The script features (the mask the host set as option 8) that a script of
// that trust gets: all of them when trusted, none otherwise. Every facility
// behind the mask asks this one function.
uint32_t script_features_of(trust t);

}  // namespace html
