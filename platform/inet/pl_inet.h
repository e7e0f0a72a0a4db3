// The Internet area of the platform layer: the WinINet calls the engine's
// default HTTP client makes (a root handle, a connection to a server, one
// HTTP request on it, header queries and a blocking body reader), under
// their Windows names, implemented over libcurl. The library is loaded
// when the first root handle is opened, so that a program that never goes
// to the network does not load it; where it cannot be loaded InternetOpenA
// answers null with ERROR_INTERNET_INTERNAL_ERROR.
//
// One libcurl easy handle serves each request handle. HttpSendRequestA runs
// the exchange until the response headers have arrived; InternetReadFile
// then hands out the body as it arrives, through a bounded buffer: while the
// buffer is full the transfer pauses, so a large body never piles up in
// memory. Bodies arrive as the server sent them (no transparent decoding
// unless INTERNET_OPTION_HTTP_DECODING is set on the root handle). Redirects
// are never followed here: the caller sees each 3xx response. Servers are
// verified against the system's CA bundle (or the file set by
// platform::inet_set_ca_file) and their host name, over TLS 1.2 or later;
// an address is not sent as the server's name (RFC 6066).
//
// Every call is blocking and may run on any thread; a handle is used by one
// thread at a time. Failures answer FALSE or null and leave an ERROR_*
// code for GetLastError. A request refused over TLS also leaves, for
// InternetGetLastResponseInfoA on the same thread, why: "certificate
// expired", "self-signed certificate", "certificate name mismatch", "TLS
// protocol version not accepted" and the like, in the words the engine's
// own TLS streams use (tl_tls.h). The code of a refused certificate is
// ERROR_INTERNET_INVALID_CA for an issuer that is missing or not trusted,
// ERROR_INTERNET_SEC_CERT_DATE_INVALID for its dates and
// ERROR_INTERNET_SEC_CERT_CN_INVALID for the rest; of another failed
// handshake ERROR_INTERNET_SECURE_FAILURE.
#pragma once

#include "platform/base/pl_types.h"
#include "platform/kernel/pl_kernel.h"

typedef void* HINTERNET;
typedef uint16_t INTERNET_PORT;

// --- error codes --------------------------------------------------------------------
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_INTERNET_OUT_OF_HANDLES = 12001;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_INTERNET_SECURE_FAILURE = 12175;

// --- opening --------------------------------------------------------------------------
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000u;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000u;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100u;
constexpr DWORD INTERNET_FLAG_FORMS_SUBMIT = 0x00000040u;

// The root handle; the user agent goes into every request.
HINTERNET InternetOpenA(const char* agent, DWORD access_type, const char* proxy, const char* proxy_bypass, DWORD flags);
// A connection to host:port (0: the scheme's default) under the root.
HINTERNET InternetConnectA(HINTERNET root, const char* server, INTERNET_PORT port, const char* user,
                           const char* password, DWORD service, DWORD flags, uintptr_t context);
// One request on the connection; accept_types is a null-terminated list.
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* object, const char* version,
                           const char* referrer, const char** accept_types, DWORD flags, uintptr_t context);
// Sends the request with the header block (length -1: up to the
// terminator) and the optional body, and waits for the response headers.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headers_length, void* optional,
                      DWORD optional_length);
// Reads up to `size` body bytes; *read 0 at the end of the body.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read);
// The description the last failed call of this thread left (a TLS
// refusal's reason), its error code in *error: TRUE with the text in the
// buffer, terminated (*length its byte count without the terminator), or
// ERROR_INSUFFICIENT_BUFFER with *length the size needed. An empty text
// when the last call left none. Any thread.
BOOL InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* length);
// Closes any handle (a request's transfer ends). Closing a connection also
// ends the transfers of the requests opened on it, which may be waiting on
// other threads: they fail with ERROR_INTERNET_CONNECTION_ABORTED at their
// next step (within 50 ms) and keep their handles for their users to close.
BOOL InternetCloseHandle(HINTERNET handle);

// --- queries ------------------------------------------------------------------------------
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_LOCATION = 33;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000u;
// ANSI answers are terminated texts; *length is the byte count without the
// terminator, or the size needed (with it) after ERROR_INSUFFICIENT_BUFFER.
// With HTTP_QUERY_FLAG_NUMBER the answer is a DWORD.
BOOL HttpQueryInfoA(HINTERNET request, DWORD info, void* buffer, DWORD* length, DWORD* index);
BOOL HttpQueryInfoW(HINTERNET request, DWORD info, void* buffer, DWORD* length, DWORD* index);

// --- options ------------------------------------------------------------------------------
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
constexpr DWORD INTERNET_OPTION_SECURITY_FLAGS = 31;
constexpr DWORD INTERNET_OPTION_PER_CONNECTION_OPTION = 75;
constexpr DWORD INTERNET_OPTION_HTTP_DECODING = 65;

constexpr DWORD SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x00000100u;
constexpr DWORD SECURITY_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000u;

constexpr DWORD INTERNET_PER_CONN_FLAGS = 1;
constexpr DWORD INTERNET_PER_CONN_PROXY_SERVER = 2;
constexpr DWORD INTERNET_PER_CONN_PROXY_BYPASS = 3;
constexpr DWORD PROXY_TYPE_DIRECT = 0x00000001u;
constexpr DWORD PROXY_TYPE_PROXY = 0x00000002u;

struct INTERNET_PER_CONN_OPTIONW {
  DWORD dwOption;
  union {
    DWORD dwValue;
    LPWSTR pszValue;
  } Value;
};
struct INTERNET_PER_CONN_OPTION_LISTW {
  DWORD dwSize;
  LPWSTR pszConnection;
  DWORD dwOptionCount;
  DWORD dwOptionError;
  INTERNET_PER_CONN_OPTIONW* pOptions;
};

// Options of a root handle (time-outs, decoding, proxy list; the proxy list
// may also be set on a request handle, for that request alone) and of a
// request handle (security flags, time-outs).
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length);
BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD* length);

// --- the error dialog ------------------------------------------------------------------------
constexpr DWORD FLAGS_ERROR_UI_FILTER_FOR_ERRORS = 0x01;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS = 0x02;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_GENERATE_DATA = 0x04;
// There is no dialog on this platform to ask the user whether to trust a
// server: the answer is always the user's cancel, ERROR_CANCELLED.
DWORD InternetErrorDlg(HWND parent, HINTERNET request, DWORD error, DWORD flags, void** data);
HWND GetDesktopWindow();

namespace platform {
// The PEM file of the authorities that verify servers (empty: the system
// bundle). Process-wide; read when a request is sent.
void inet_set_ca_file(const char* path);
// The size of the body buffer of a request: the transfer pauses while it
// holds this many bytes.
constexpr DWORD inet_body_buffer_limit = 256u * 1024u;
}  // namespace platform
