// The host's URL matcher, its "res:" resource lookup and the data requests
// its windows answer ("res:" from the program's resources, "this://app/"
// from the application archive, the rest left to the engine).
#include <gtest/gtest.h>

#include <string>

#include "sdk/include/dravin_x_host_callback.h"
#include "sdk/include/dravin_x_window.h"
#include "tests/support/host_table.h"

namespace {

// Each row goes through wildcard_test, and the result must equal its match flag. The pattern has
// to cover the whole text, with no folding of case. For "a1" against "*[0-9]" the star first takes
// nothing and the class fails on 'a'; the star then takes 'a' and the class matches '1'.
TEST(DvappMatcher, Table) {
  struct row {
    const char16_t* text;
    const char16_t* pattern;
    bool match;
    const char* why;
  } rows[] = {
      {u"res:", u"res:*", true, "a star matches the empty run"},
      {u"res:about.htm", u"res:*", true, "the host's own prefix"},
      {u"RES:about.htm", u"res:*", false, "case-sensitive"},
      {u"xres:about.htm", u"res:*", false, "anchored at the start"},
      {u"this://app/", u"this://app/*", true, "the archive's root"},
      {u"this://app", u"this://app/*", false, "the slash is needed"},
      {u"abc", u"*c", true, "a leading star"},
      {u"abbbc", u"a*c", true, "a star over several characters"},
      {u"abc", u"a?c", true, "one character"},
      {u"ac", u"a?c", false, "'?' needs a character"},
      {u"a", u"a*", true, "a trailing star matches nothing"},
      {u"7", u"#", true, "a digit"},
      {u"x", u"#", false, "not a digit"},
      {u"\u0663", u"#", false, "digits above U+00FF do not count"},
      {u"#", u"#", true, "a '#' in the text matches itself"},
      {u"a1", u"*[0-9]", true, "a failing class retries the star like any mismatch"},
      {u"a1", u"*#", true, "the same with '#'"},
      {u"-", u"[-a]", true, "a leading '-' is an item"},
      {u"a", u"[-a]", true, "and so is what follows"},
      {u"A", u"[^a-z]", true, "a negated range"},
      {u"q", u"[^a-z]", false, "inside the negated range"},
      {u"a", u"[]", false, "an empty class matches nothing"},
      {u"z", u"[^]", true, "an empty negated class matches anything"},
      {u"-", u"[--!]", true, "an empty range still has its leading '-'"},
      {u"*", u"[*]", true, "a special character inside a class is itself"},
      {u"", u"*", true, "the empty text matches a star"},
      {u"", u"**", true, "and several"},
      {u"", u"a", false, "but no character"},
      {u"", u"?", false, "not even any one"},
      {u"", u"#", false, "nor a digit"},
  };
  // EXPECT, not ASSERT, lets the rows after a failing one still run; the row's why then says which
  // rule broke.
  for (const row& r : rows) EXPECT_EQ(dravin::wildcard_test(dravin::text_of(r.text), r.pattern), r.match) << r.why;
  // The text ends at a zero unit inside its length.
  const char16_t early[] = {u'a', u'b', 0, u'c'};
  // The length given is 4, past the zero at index 2. If the units after the zero counted, "ab"
  // would no longer cover the whole text and the match would fail.
  EXPECT_TRUE(dravin::wildcard_test(dravin::text{early, 4}, u"ab")) << "a zero unit ends the text";
  // text_of turns null into an empty text, so a request without a URL can't match a prefix
  // pattern: the four characters of "res:" have nothing to match.
  EXPECT_FALSE(dravin::wildcard_test(dravin::text_of(nullptr), u"res:*")) << "an absent string is empty";
  EXPECT_FALSE(dravin::wildcard_test(dravin::text_of(nullptr), u"this://app/*"));
}

// The array holds 19 bytes with its closing zero; the table below gives 18, the markup alone.
const uint8_t about_bytes[] = "<html>about</html>";
const uint8_t logo_bytes[] = "PNG";
const uint8_t long_bytes[] = "long";
// 296 characters plus the 4 of ".png" make a 300-character name, and "res:" in front makes the
// request 304.
const std::u16string long_name(296, u'n');
const std::u16string long_png = long_name + u".png";

// The entry for the long name keeps a pointer into long_name, so that string must be defined above
// the table and stay unchanged.
const dravin::module_resource resources[] = {
    {u"about", dravin::RT_HTML_TYPE, about_bytes, 18},
    {u"logo", u"png", logo_bytes, 3},
    {u"a.b", u"css", logo_bytes, 3},
    {u"page", dravin::RT_HTML_TYPE, about_bytes, 18},
    {u"notes", dravin::RT_HTML_TYPE, about_bytes, 18},
    {u"x", u"svg", logo_bytes, 3},
    {long_name.c_str(), u"png", long_bytes, 4},
    {u"empty", dravin::RT_HTML_TYPE, about_bytes, 0},
};

// A request loses "res:" and a following "//", then splits at its last '.' into name and type, and
// both must fit one entry. "res:a.b.css" gives name "a.b" and type "css"; "res:logo.htm" finds the
// name "logo", but under "png" and not the HTML type.
TEST(DvappResources, NameAndTypeRules) {
  const dravin::module_resource_table table{resources, sizeof resources / sizeof resources[0]};
  // A named string, because the row below keeps only its c_str() pointer, which must stay valid
  // through the loop.
  const std::u16string long_request = u"res:" + long_png;
  struct row {
    const char16_t* name;
    const uint8_t* want;  // null: not found
    const char* why;
  } rows[] = {
      {u"res:about.htm", about_bytes, "an htm extension is the HTML type"},
      {u"res://logo.png", logo_bytes, "'//' is dropped; the extension is the type"},
      {u"res:notes", about_bytes, "no extension: the HTML type"},
      {u"res:a.b.css", logo_bytes, "the last '.' splits name and type"},
      {u"res:page.HtM", about_bytes, "the HTML extensions in any case"},
      {u"res://x.svg", logo_bytes, "what a request for res:res://x.svg looks up: both prefixes go"},
      {u"res:", nullptr, "nothing named"},
      {u"res:logo.htm", nullptr, "the right name with the wrong type"},
      {u"res:empty", nullptr, "an empty resource is not found"},
      {long_request.c_str(), long_bytes, "a long name keeps its extension (no cut)"},
  };
  for (const row& r : rows) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    const bool found = dravin::find_module_resource(table, r.name, &data, &length);
    EXPECT_EQ(found, r.want != nullptr) << r.why;
    if (r.want) {
      // This compares addresses, not contents: a lookup must hand back the table's own bytes and
      // not a copy.
      EXPECT_EQ(data, r.want) << r.why;
    }
  }
}

// Each request is passed straight to the window's notification callback. Its return value is the
// answer to the engine, while served bytes arrive separately through the host table, which records
// them in data_ready.
TEST(DvappCallbacks, DataRequests) {
  dravin_test::host_table_state& rec = dravin_test::host_table();
  rec.clear();
  // The archive is one instance shared by the whole process, so the test starts from a closed one
  // whatever ran before.
  dravin::app_archive::instance().close();
  // Windows own themselves: made on the heap, gone with their references.
  dravin::window& w = *new dravin::window(150, dv_rect{0, 0, 0, 0});
  struct row {
    const char16_t* url;
    bool open_archive;
    uint32_t answer;
    // Null and "" differ: null means no bytes are handed over at all, "" means one delivery of
    // zero length, as for empty.txt.
    const char* data;  // bytes handed to the engine, or null
    const char* why;
  } rows[] = {
      {u"this://app/index.htm", true, DV_LOAD_DEFAULT, "<index>", "an archive item goes to the engine"},
      {u"this://app/missing.htm", true, DV_LOAD_DISCARD, nullptr, "a missing item drops the request"},
      {u"this://app///index.htm", true, DV_LOAD_DEFAULT, "<index>", "'//' after the prefix is dropped"},
      {u"this://app/../index.htm", true, DV_LOAD_DEFAULT, "<index>", "'..' at the root stays at the root"},
      {u"this://app/sub/./../index.htm", true, DV_LOAD_DEFAULT, "<index>", "'.' goes, '..' takes 'sub' away"},
      {u"this://app/sub/index.htm/..", true, DV_LOAD_DISCARD, nullptr, "a folder of the archive is no item"},
      {u"this://app/../../sub/in.htm", true, DV_LOAD_DEFAULT, "<in>", "'..' never climbs out of the archive"},
      {u"this://app/empty.txt", true, DV_LOAD_DEFAULT, "", "an item packed empty is served as no bytes"},
      {u"this://app/index.htm", false, DV_LOAD_DISCARD, nullptr, "no archive opened yet"},
      {u"THIS://app/index.htm", true, DV_LOAD_DEFAULT, nullptr, "another case is the engine's"},
      {u"Res:about.htm", true, DV_LOAD_DEFAULT, nullptr, "another case is the engine's"},
      {u"res:nothing.htm", true, DV_LOAD_DISCARD, nullptr, "the program has no such resource"},
      {u"http://h/p", true, DV_LOAD_DEFAULT, nullptr, "other URLs are the engine's"},
      {nullptr, true, DV_LOAD_DEFAULT, nullptr, "no URL at all"},
  };
  // Declared outside the loop so that the packed bytes outlive each open, up to the close at the
  // end of the test.
  const std::vector<uint8_t> archive =
      dravin_test::pack_archive({{"index.htm", "<index>"}, {"sub/in.htm", "<in>"}, {"empty.txt", ""}});
  for (const row& r : rows) {
    // Without this, deliveries from earlier rows would add to the count of exactly one checked
    // below.
    rec.data_ready.clear();
    if (r.open_archive)
      dravin::app_archive::instance().open(archive.data(), uint32_t(archive.size()));
    else
      dravin::app_archive::instance().close();
    dv_load_data d{};
    d.code = DV_LOAD_DATA;
    d.window = w.native_handle();
    d.url = r.url;
    EXPECT_EQ(dravin::window::host_notification_callback(&d, &w), r.answer) << r.why;
    if (r.data) {
      // ASSERT, because the next line reads element 0, which must exist.
      ASSERT_EQ(rec.data_ready.size(), 1u) << r.why;
      EXPECT_EQ(rec.data_ready[0], r.data) << r.why;
    } else {
      // A dropped request and one left to the engine both deliver nothing; only the answer,
      // DV_LOAD_DISCARD or DV_LOAD_DEFAULT, tells them apart.
      EXPECT_TRUE(rec.data_ready.empty()) << r.why;
    }
  }
  // The other codes are acknowledged with 0; a behavior request leaves the
  // record as the engine set it.
  dv_attach_behavior b{};
  b.code = DV_ATTACH_BEHAVIOR;
  // The record's own address serves as a recognisable non-null value: a callback that cleared or
  // replaced the tag would show in the check after the call.
  b.element_tag = &b;
  EXPECT_EQ(dravin::window::host_notification_callback(&b, &w), 0u);
  EXPECT_EQ(b.element_tag, &b);
  EXPECT_EQ(b.element_proc, nullptr);
  // 7, a graphics failure, writes its line to standard error and answers 0.
  for (uint32_t code : {0u, 3u, 8u, 6u, 2u, 7u}) {
    // One record type carries all these codes; apart from the code its fields stay zero.
    dv_data_loaded n{};
    n.code = code;
    EXPECT_EQ(dravin::window::host_notification_callback(&n, &w), 0u) << "code " << code;
  }
  dravin::app_archive::instance().close();
  // The reference w is dead after this call, so nothing may use the window below it.
  w.release_untied();  // never loaded nor shown: it goes here
}

// The resolver of a start script serves "this://app/" items only.
TEST(DvappCallbacks, ArchiveResolver) {
  const std::vector<uint8_t> archive = dravin_test::pack_archive({{"lib/a.js", "export const a = 1;"}});
  // The resolver takes no archive argument; it finds its items in the shared instance opened here.
  dravin::app_archive::instance().open(archive.data(), uint32_t(archive.size()));
  struct row {
    const char16_t* url;
    bool found;
    const char* why;
  } rows[] = {
      {u"this://app/lib/a.js", true, "an item"},
      {u"this://app/LIB/A.JS", true, "archive names are looked up without case"},
      {u"this://app/lib/b.js", false, "a missing item"},
      {u"file:///lib/a.js", false, "another scheme"},
  };
  for (const row& r : rows) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // Success is read from the outputs alone. They start as null and 0 in each round, so a URL
    // that isn't served must leave or set them so, and a found item must change both.
    dravin::archive_url_resolver(r.url, &data, &length);
    EXPECT_EQ(length != 0, r.found) << r.why;
    EXPECT_EQ(data != nullptr, r.found) << r.why;
  }
  dravin::app_archive::instance().close();
  // Opening bytes that are no archive leaves nothing held.
  const uint8_t junk[] = "not an archive";
  // The archive was closed just before, so a null handle afterwards shows that the failed open
  // stored nothing.
  EXPECT_FALSE(dravin::app_archive::instance().open(junk, sizeof junk));
  EXPECT_EQ(dravin::app_archive::instance().handle, nullptr);
}

}  // namespace
