// The one rule of trust: what a URL's content deserves by itself, what
// content made for a maker gets, what a requester is trusted with, and the
// script features (option 8) that follow from it.
#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_sysinfo.h"

namespace {

using html::trust;

constexpr trust T = trust::trusted;
constexpr trust U = trust::untrusted;

// Makes an empty document for a URL without loading or parsing anything, so the trust a test reads
// comes from the URL given to the constructor or from what the test sets afterwards.
tool::handle<html::document> document_of(const char* url) {
  return new html::document(tool::string(url), html::tag_id(html::tag::T_HTML));
}

// Each URL is judged three ways: alone, for a trusted maker and for an untrusted one. An https URL
// gives U even for maker T, and a file URL gives U for maker U. The empty URL and about:blank are
// the special pair: untrusted alone, yet T for a trusted maker. A content_trust() that took the
// lower of is_trusted_url() and the maker would fail those two rows.
TEST(Trust, ContentHasTheLowerOfItsURLsAndItsMakers) {
  struct row {
    const char* url;
    bool by_itself;  // is_trusted_url
    trust for_trusted_maker;
    trust for_untrusted_maker;
    const char* why;
  } rows[] = {
      {"file:///home/u/app/main.htm", true, T, U, "a local file"},
      {"FILE:///home/u/app/main.htm", true, T, U, "schemes compare without case"},
      {"/home/u/app/main.htm", true, T, U, "a bare local path"},
      {"home://main.htm", true, T, U, "the program's folder"},
      {"this://app/main.htm", true, T, U, "the application's own archive"},
      {"dravin:about.htm", true, T, U, "the engine's built-in resources"},
      {"", false, T, U, "markup handed over as text has its maker's trust, never its own"},
      {"about:blank", false, T, U, "an about: page has no content of its own either"},
      {"http://127.0.0.1:8080/page.htm", false, U, U, "a loopback server is the network too"},
      {"https://example.org/", false, U, U, "the network"},
      {"data:text/html,<p>", false, U, U, "a data: URL is untrusted whoever made it"},
      {"this://other/main.htm", false, U, U, "another archive host is not the application"},
      {"this://app", false, U, U, "nor the archive's name without its root"},
      {"gopher-like:thing", false, U, U, "an unknown scheme"},
  };
  for (const row& r : rows) {
    const tool::slice<char> url = tool::make_slice(r.url);
    EXPECT_EQ(html::is_trusted_url(url), r.by_itself) << r.why;
    EXPECT_EQ(html::content_trust(url, T), r.for_trusted_maker) << r.why;
    EXPECT_EQ(html::content_trust(url, U), r.for_untrusted_maker) << r.why;
  }
}

TEST(Trust, ADocumentTakesItsTrustFromItsURLUntilItsMakerSetsIt) {
  EXPECT_EQ(document_of("file:///app/a.htm")->trust_level, T);
  EXPECT_EQ(document_of("https://example.org/")->trust_level, U);
  EXPECT_EQ(document_of("")->trust_level, U) << "no URL vouches for it";
  tool::handle<html::document> made = document_of("file:///app/a.htm");
  // The URL alone would give T, so the U found in the clone below must have been copied from this
  // member and not worked out again from the URL.
  made->trust_level = U;
  tool::handle<html::node> copy = made->clone();
  EXPECT_EQ(static_cast<html::document*>(copy.ptr())->trust_level, U) << "a copy keeps its source's";
  EXPECT_EQ(html::document_trust(nullptr), T) << "no document at all is the application's own";
}

// Three inputs are combined and the lowest wins: the request's document, the document of its
// destination element and the limit. A missing document counts as T, so the row with two null
// documents and limit U is lowered by the limit alone.
TEST(Trust, ARequesterIsTrustedWithTheLeastOfWhatItNames) {
  tool::handle<html::document> local = document_of("file:///app/a.htm");
  tool::handle<html::document> remote = document_of("http://127.0.0.1:8080/page.htm");
  tool::handle<html::document> data = document_of("data:text/html,<p>");
  tool::handle<html::document> opened = document_of("");  // a window's text from a remote document
  // Applies the maker's level to the empty URL: with maker U the result is U, whatever the URL is
  // worth.
  opened->trust_level = html::content_trust(tool::make_slice(""), U);
  // The document pointers are borrowed from the handles above, which stay in scope until the loop
  // is done.
  struct row {
    html::document* doc;
    html::document* dst_doc;  // the document of the destination element
    trust limit;
    trust expected;
    const char* why;
  } rows[] = {
      {nullptr, nullptr, T, T, "the application's own request"},
      {local, nullptr, T, T, "a local document"},
      {remote, nullptr, T, U, "a document from the network"},
      {data, nullptr, T, U, "a data: document, host and port or not"},
      {opened, nullptr, T, U, "a window opened by a remote document with text of its own"},
      {nullptr, remote, T, U, "the element that asks belongs to a remote document"},
      {local, remote, T, U, "the lower of the two"},
      {nullptr, nullptr, U, U, "a script whose document is gone keeps its limit"},
      {local, nullptr, U, U, "the limit bounds a trusted document too"},
  };
  for (const row& r : rows) {
    // The URL asked for is the same local file in all rows. The results therefore differ by who
    // asks, not by what is asked for.
    tool::handle<html::request> rq = new html::request(tool::string("file:///etc/hostname"), html::REQUEST_DATA);
    rq->doc = r.doc;
    tool::handle<html::element> target;
    // A request names a destination element, not its document, so a new DIV is first put into the
    // tree of the wanted document. rq->doc stays as the row gives it, which lets the two disagree,
    // as in the row with local and remote.
    if (r.dst_doc) {
      target = new html::element(html::tag_id(html::tag::T_DIV));
      r.dst_doc->append_child(target, nullptr);
      rq->dst = target;
    }
    rq->trust_limit = r.limit;
    EXPECT_EQ(html::requester_trust(rq), r.expected) << r.why;
  }
  EXPECT_EQ(html::requester_trust(nullptr), T);
}

TEST(Trust, LocalFileURLs) {
  for (const char* url : {"file:///etc/passwd", "File:///etc/passwd", "/etc/passwd", "home://a.txt", "home:a.txt"})
    EXPECT_TRUE(html::is_local_file_url(tool::make_slice(url))) << url;
  for (const char* url :
       {"", "this://app/a.htm", "dravin:master.css", "http://example.org/etc/passwd", "data:,x", "etc/passwd"})
    EXPECT_FALSE(html::is_local_file_url(tool::make_slice(url))) << url;
}

// Content the host loads under a URL (it is the maker) gets the whole mask
// when the URL is trusted, none otherwise; content made for an untrusted
// maker gets none.
TEST(ScriptFeatures, OnlyTrustedDocumentsGetTheMask) {
  // The mask is shared state outside this test, so it is put back at the end. The checks are
  // EXPECT, which does not return on failure, so the restoring line is still reached.
  const uint32_t saved = tool::runtime_features;
  // The mask must not be zero here, or trusted and untrusted documents would both give 0 and the
  // table would prove nothing.
  tool::runtime_features = 15;
  struct row {
    const char* url;
    uint32_t features;
    const char* why;
  } rows[] = {
      {"file:///home/u/app/main.htm", 15, "a local file"},
      {"/home/u/app/main.htm", 15, "a bare local path"},
      {"this://app/main.htm", 15, "the application's own archive"},
      {"dravin:about.htm", 15, "the engine's built-in resources"},
      {"", 15, "text the host hands over without a URL"},
      {"http://127.0.0.1:8080/page.htm", 0, "a loopback server is the network too"},
      {"https://example.org/", 0, "the network"},
      {"data:text/html,<p>", 0, "a data: URL"},
      {"this://other/main.htm", 0, "another archive host is not the application"},
  };
  for (const row& r : rows) {
    // URL and maker give a trust, and the trust gives the mask. For the empty URL, maker T leads
    // to 15 and maker U to 0.
    EXPECT_EQ(html::script_features_of(html::content_trust(tool::make_slice(r.url), T)), r.features) << r.why;
    EXPECT_EQ(html::script_features_of(html::content_trust(tool::make_slice(r.url), U)), 0u) << r.why;
  }
  // The same trust gave 15 before, so this also shows that the mask is read at the time of the
  // call.
  tool::runtime_features = 0;
  EXPECT_EQ(html::script_features_of(T), 0u) << "the host's mask bounds it";
  tool::runtime_features = saved;
}

}  // namespace
