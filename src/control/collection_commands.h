// The database screen's commands: opening, creating, saving, appending, splitting, importing,
// exporting, checking and describing collections, with their forms and progress boxes, and the
// database layer's alerts and questions filled with the real dialogs.
#pragma once

#include <string>

// Progress of one long operation in a RollingAlert box of `kind` (opened here, closed by the
// destructor); true from the callback when Escape was pressed.
class DbProgressBox {
 public:
  explicit DbProgressBox(int kind);
  ~DbProgressBox();
  DbProgressBox(const DbProgressBox&) = delete;
  DbProgressBox& operator=(const DbProgressBox&) = delete;
  bool operator()(int percent);

 private:
  int kind_;
};

// With unsaved changes form 44: discard (true), save (true when the save worked) or cancel
// (false).
bool settle_unsaved_changes();

// Each returns true when the open collection or its list changed (the screen sets itself up
// again).
bool save_collection_command();     // 4: the open collection
bool save_collection_as();          // 5
bool append_to_collection();        // 6
bool split_collection();            // 7
void export_collection_pgn();       // 8
bool import_pgn_to_collection();    // 54
void collection_info_dialog();      // 10
bool verify_collection();           // 11
bool close_collection_command();    // 3
bool open_collection_command();     // 50
bool new_collection_command();      // 56

// Saves the open collection (or to `target`, appending when `append`), asking form 45 about
// marked games when saving into the open collection: true when it was saved.
bool save_collection(const std::string& target, bool append);

// Fills the database layer's alerts and questions with the real dialogs.
void install_database_dialogs();
