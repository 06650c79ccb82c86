// Keeps the board: writes the picture on show as a PNG into the save folder, and knows whether
// the board holds marks that no save has kept yet.
//
// Serves:      saving on demand (button 1, Ctrl+S) and before a drawing would be lost.
// Gives:       pictures named vantrel-YYYY-MM-DD-HHMMSS.png in local time, -2, -3, ... when
//              the name is taken, never over an existing file, even one another program makes
//              in the same moment (files/output_file takes the name only if nothing has it);
//              the same bytes --screenshot writes (files/png_file). The folder, and any above
//              it, is made when first needed. A save whose file has gone since is no save.
// Limits:      the colour swatch and the tool icon of the drawing screen's control bar are not
//              marks.
// Depends on:  files/png_file, files/user_dirs.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "gctypes.h"

namespace vantrel {

// Whether two pictures of the drawing screen differ by a mark: anywhere but the control bar's
// swatch and tool boxes, which change with the colour and the tool and are redrawn whole.
bool boardsDiffer(const u16* a, const u16* b);

class BoardSaver {
   public:
    using Clock = std::function<std::time_t()>;

    explicit BoardSaver(
        std::string folder, Clock clock = [] { return std::time(nullptr); });
    ~BoardSaver();
    BoardSaver(const BoardSaver&) = delete;
    BoardSaver& operator=(const BoardSaver&) = delete;

    const std::string& folder() const { return folder_; }

    // A new board is on show, cleared: nothing on it needs keeping yet.
    void newBoard(const u16* picture);
    bool hasUnsavedMarks(const u16* picture) const;
    // The path of the last picture of this board saved, or empty.
    const std::string& lastSaved() const { return lastSaved_; }
    // Whether the last save holds this board and is still where it was saved.
    bool alreadySaved(const u16* picture) const;

    struct Outcome {
        bool saved = false;
        std::string path;   // the file written, or the one that could not be
        std::string error;  // why it could not
    };
    // Writes the picture under a new name; on failure the board still counts as unsaved.
    Outcome save(const u16* picture);

   private:
    bool lastSaveIsThere() const;
    void keepHoldOf(const std::string& path);

    std::string folder_;
    Clock clock_;
    std::vector<u16> cleared_;  // the board as it was when cleared
    std::vector<u16> kept_;     // as last saved
    std::string lastSaved_;
    // The file the last save made, held open so that a file put under its name since can be
    // told from it.
    int savedFile_ = -1;
};

// Whether `name` is one a save may take: vantrel-YYYY-MM-DD-HHMMSS.png, or -N before .png.
bool isSaveName(const std::string& name);

}  // namespace vantrel
