// Errors of the object database: the codes, the handler a store reports
// through, and the exception that unwinds an operation that cannot go on.
//
// Every error is a code and a message text. A store hands each one to its
// error handler (or, without one, prints "Error %d: %s\n" to stderr); the
// errors that abort an operation are then thrown as dbException, which the
// database interface catches at each of its entry points.
#pragma once

enum dbErrorCode {
  dbNotOpened = 1,    // "Database not opened": the operation does nothing
  dbOpenError = 2,    // opening failed; open returns false
  dbFileError = 3,    // reading, writing or flushing the file failed; thrown
  dbBadObject = 4,    // a bad descriptor, handle, record or index key
  dbOutOfMemory = 5,  // "Out of memory": the file cannot grow; thrown
  dbFileInUse = 6,    // another program (or store) has the file open for writing; open returns false
};

// The text of an open refused because the file is held elsewhere.
inline constexpr const char* fileInUseMessage = "Database file is in use by another program";

// The text of a commit refused over damage (db_store.h, reportDamage).
inline constexpr const char* damagedCommitRefused = "Damaged records found: commit refused";

// The text of a commit refused because a failed read, write or flush cut an
// operation of the transaction short (code 3; db_store.h).
inline constexpr const char* unfinishedCommitRefused =
    "A failure of the file left the transaction unfinished: commit refused";

// The text of a change refused by a store opened for reading (code 3).
inline constexpr const char* readOnlyMessage = "Database opened for reading only";

// The text of every write refused while the header on the disk is in doubt
// after a failed header write (code 3; db_store.h).
inline constexpr const char* writesRefusedMessage = "Database header could not be written: nothing more is written";

// Receives every error a store reports; the message is one of the store's
// fixed texts and lives for the whole program.
typedef void (*dbErrorHandler)(int code, const char* message);

class dbException {
 public:
  dbException(int code, const char* message) : _code(code), _message(message) {}
  int getErrCode() const { return _code; }
  const char* getMsg() const { return _message; }

 private:
  int _code;
  const char* _message;
};
