// The plain-text editor's loads from URLs and saves to local files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "engine/html/behaviors/editors/html_ctl_plaintext.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url.h"

namespace html::behavior {

namespace {

// Writes every byte, resuming after interruptions and short writes.
bool write_all(int fd, tool::slice<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.length) {
    const ssize_t n = ::write(fd, bytes.start + done, bytes.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The document URL resolver for the named calls, the URL combiner for the
// script methods.
tool::string resolved(document* d, const tool::ustring& url, bool as_document) {
  const tool::string base = d ? d->get_url().src : tool::string();
  const tool::string u8 = tool::to_utf8(url.chars());
  return as_document ? resolve_url(u8.chars(), base.chars()) : html::combine_url(base.chars(), u8.chars());
}

}  // namespace

save_outcome write_file_replacing(const tool::ustring& path, tool::slice<uint8_t> bytes) {
  const tool::string target = tool::to_utf8(path.chars());
  if (!target.length()) return save_outcome::CANNOT_OPEN;
  tool::string temp = target;
  temp += tool::make_slice(".XXXXXX");
  tool::array<char> name;
  name.push(temp.chars());
  name.push('\0');
  const int fd = ::mkstemp(name.head());
  if (fd < 0) return save_outcome::CANNOT_OPEN;
  // The new file keeps the old one's permissions.
  struct stat st;
  ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  bool ok = write_all(fd, bytes);
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(name.head(), target.c_str()) == 0) return save_outcome::SAVED;
  ::unlink(name.head());
  return save_outcome::WRITE_FAILED;
}

bool plaintext_ctl::start_load(view* v, const tool::ustring& url, bool as_document) {
  if (!element_ || !v) return false;
  document* d = element_->get_document();
  const tool::string full = resolved(d, url, as_document);
  tool::handle<request> rq = new request(full, REQUEST_DATA);
  rq->dst = element_.ptr();
  rq->doc = d;
  pending_request = rq;
  if (v->request_data(rq) && !rq->consumed && element_) element_->on_data_arrived(v, rq);
  return true;
}

bool plaintext_ctl::on_data_arrived(view& v, element* e, request* rq) {
  if (!element_) return false;
  v.bind_request(rq, e);
  // Success is a status the loader marked as one (HTTP 2xx, a file or an
  // archive entry read); any other request than the latest is stale.
  if (rq != pending_request.ptr() || uint32_t(rq->status) - 200u >= 100u || rq->consumed) return false;
  rq->consumed = true;
  pending_request = nullptr;
  const tool::ustring text = tool::from_utf8(tool::slice<unsigned char>(rq->data.head(), rq->data.size()));
  e->remove_children(nullptr);
  return load_text(v, e, text.chars());
}

tool::array<uint8_t> plaintext_ctl::file_bytes() const {
  tool::array<uint8_t> out;
  if (!element_) return out;
  element* last = element_->last_element_child();
  // Sized once, then encoded in place: a save of many lines makes no
  // string per line.
  uint64_t total = 0;
  for (element* c = element_->first_element_child(); c; c = c->next_element_sibling())
    if (html::text* t = text_of_line(c))
      total += tool::detail::utf8_length(tool::slice<char16_t>(t->chars.head(), t->chars.size())) + 2;
  if (total > uint64_t(INT_MAX)) return out;
  out.size(int(total));
  char* at = reinterpret_cast<char*>(out.head());
  for (element* c = element_->first_element_child(); c; c = c->next_element_sibling()) {
    html::text* t = text_of_line(c);
    if (!t) continue;
    at = tool::detail::utf8_encode(tool::slice<char16_t>(t->chars.head(), t->chars.size()), at);
    if (c != last) {
      *at++ = '\r';
      *at++ = '\n';
    }
  }
  out.size(int(at - reinterpret_cast<char*>(out.head())));
  return out;
}

save_outcome plaintext_ctl::save_to(const tool::ustring& url, bool as_document) {
  if (!element_) return save_outcome::CANNOT_OPEN;
  document* d = element_->get_document();
  if (!(script_features_of(document_trust(d)) & tool::RUNTIME_FILE_IO)) return save_outcome::NOT_ALLOWED;
  const tool::string full = resolved(d, url, as_document);
  // A URL is unescaped by its reading as a path; bare text only here.
  const bool is_url =
      full.chars().starts_with(tool::make_slice("file:")) || full.chars().starts_with(tool::make_slice("home:"));
  const tool::ustring path =
      as_document && !is_url ? tool::url::unescape(full.chars()) : tool::url::file_url_to_path(full.chars());
  const tool::array<uint8_t> bytes = file_bytes();
  return write_file_replacing(path, tool::slice<uint8_t>(bytes.head(), bytes.size()));
}

}  // namespace html::behavior
