// The lesson's parts from inside: the user's folders, the calibration's file, the board's
// names and marks, the checks before coming back to a calibration, and the lesson's input.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "dimensions.h"
#include "files/folder.h"
#include "files/user_dirs.h"
#include "input/window_input.h"
#include "lesson/board_saver.h"
#include "lesson/calibration_store.h"
#include "lesson/lesson_input.h"
#include "lesson/resume.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own under /tmp and removes it with everything in it
// afterwards, so no test finds another's files there.
class TempFolder : public ::testing::Test {
   protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp() writes the folder's real name over the six X's, so this must be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/vantrel-lesson-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    // Makes the folders above the file too and replaces what the file held. The stream is a
    // temporary that closes at the end of the statement, so the text is in the file when write()
    // returns.
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// ---- The user's folders ----

TEST(UserDirs, ThePicturesFolderAsUserDirsNamesIt) {
    const std::string home = "/home/teacher";
    struct Case {
        const char* text;
        const char* expected;  // null: not set in a form we read
    };
    // The rows fix the form that is read: a value in double quotes, beginning with / or with $HOME
    // followed by a slash or nothing, with backslash escapes undone and a slash at the end
    // dropped. The last line that can be read wins, so a later "$HOME/b" replaces "$HOME/a", while
    // a later unquoted word leaves it standing.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/teacher/Bilder"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"/srv/pictures/\"\n",
         "/srv/pictures"},
        {"  XDG_PICTURES_DIR = \"$HOME/My \\\"Pics\\\" \\\\ 2\"", "/home/teacher/My \"Pics\" \\ 2"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/teacher"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/teacher/b"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=relative\n", "/home/teacher/a"},
        {"# XDG_PICTURES_DIR=\"$HOME/commented\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", nullptr},
        {"XDG_PICTURES_DIR=$HOME/unquoted\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"${HOME}/x\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOME/never closed\n", nullptr},
        {"XDG_PICTURES_DIRS=\"$HOME/other\"\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> found = picturesInUserDirs(c.text, home);
        // GoogleTest evaluates the message only when the check fails, which here means `found`
        // holds a value, so *found is not read from an empty optional.
        if (c.expected == nullptr)
            EXPECT_FALSE(found) << *found;
        else
            EXPECT_EQ(found.value_or("(nothing)"), c.expected);
    }
}

TEST_F(TempFolder, TheFoldersFollowHomeAndTheXdgVariables) {
    const std::string home = (dir / "home").string();
    // The home lies in the test's own folder, so user-dirs.dirs is there only once the test writes
    // it. The steps build on each other: what one sets in the environment or on disk still holds
    // in the next.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    std::string error;
    EXPECT_EQ(picturesFolder(&error).value_or(error), home + "/Pictures");
    EXPECT_EQ(stateFolder(&error).value_or(error), home + "/.local/state");

    write(dir / "home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(picturesFolder(&error).value_or(error), home + "/Bilder");
    // A configuration folder of its own; a relative one is passed over, as the variables' rules
    // say.
    write(dir / "cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/pictures\"\n");
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    EXPECT_EQ(picturesFolder(&error).value_or(error), "/srv/pictures");
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(picturesFolder(&error).value_or(error), home + "/Bilder");
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    EXPECT_EQ(stateFolder(&error).value_or(error), (dir / "state").string());
    setenv("XDG_STATE_HOME", "state", 1);
    EXPECT_EQ(stateFolder(&error).value_or(error), home + "/.local/state");

    // Without HOME, the password database's home.
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(stateFolder(&error).value_or(error), std::string(me->pw_dir) + "/.local/state");
}

TEST_F(TempFolder, FoldersAreMadeWhenFirstNeeded) {
    // The mask belongs to the whole process, so it is set to a known value for the mode check and
    // put back at the end. 022 takes nothing from 0700.
    const mode_t mask = umask(022);
    std::string error;
    const fs::path deep = dir / "a/b/c";
    ASSERT_TRUE(makeFolders(deep.string(), 0700, &error)) << error;
    EXPECT_TRUE(fs::is_directory(deep));
    struct stat st {};
    // Looks at the outermost folder made and not at c: the mode asked for must also reach a folder
    // made on the way.
    ASSERT_EQ(stat((dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(makeFolders(deep.string(), 0700, &error)) << "already there";
    write(dir / "file", "x");
    // A plain file in the middle of the path cannot be passed through; the error names that file
    // rather than the whole path asked for.
    EXPECT_FALSE(makeFolders((dir / "file/sub").string(), 0777, &error));
    EXPECT_NE(error.find((dir / "file").string() + " is not a folder"), std::string::npos) << error;
    umask(mask);
}

// ---- The calibration's file ----

StoredCalibration sampleCalibration() {
    StoredCalibration c;
    c.cameraChannel = 1;
    // Captures and targets pair up by index: top left, top right, bottom left, bottom right. Tests
    // below look for these numbers in the written text and in the played frames, so a value
    // changed here must be changed there too.
    const CameraPixel captures[4] = {{128, 96}, {896, 96}, {128, 672}, {896, 672}};
    const ScreenPoint targets[4] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
    for (int i = 0; i < 4; i++) {
        c.captures[i] = captures[i];
        c.targets[i] = targets[i];
    }
    c.lights = {{960, 40}, {5, 700}};
    return c;
}

TEST_F(TempFolder, ACalibrationIsWrittenAndReadBackExactly) {
    StoredCalibration c = sampleCalibration();
    // 1.0 / 3 and 0.1 + 0.2, which is 0.30000000000000004 as a double, come back equal only if
    // they are written with enough digits.
    c.targets[1] = {1.0 / 3, 0.1 + 0.2};  // no short decimal form
    const std::string path = (dir / "calibration").string();
    std::string error;
    ASSERT_TRUE(writeCalibration(path, c, &error)) << error;
    const CalibrationRead back = readCalibration(path);
    ASSERT_TRUE(back.calibration) << back.problem;
    EXPECT_EQ(*back.calibration, c);
    EXPECT_EQ(read(path).rfind("vantrel-calibration 1\ncamera 1\npoint 128 96 0.1 0.1\n", 0), 0u)
        << read(path);

    // x = 1024 is already outside the camera's picture. The refused write leaves the good file
    // from above in place.
    c.captures[2] = {1024, 5};
    EXPECT_FALSE(writeCalibration(path, c, &error)) << "a calibration that could not be read back";
    EXPECT_TRUE(readCalibration(path).calibration) << "the old file is kept";
}

TEST(CalibrationStore, OnlyAWholeCalibrationOfThisVersionIsTaken) {
    const std::string good = formatCalibration(sampleCalibration());
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* problem;
    };
    // The sample makes eight lines: version, camera, four points, two lights; the line numbers in
    // the messages follow from that. Cut by 3 characters it ends in "light 5 7", which still looks
    // like a light, so the missing line end is what gives the cut away. The huge numbers do not
    // fit a 32-bit int and must be reported as they were typed.
    const Case cases[] = {
        {"empty", "", "not a Vantrel calibration"},
        {"another kind of file", "\x89PNG\r\n", "not a Vantrel calibration"},
        {"another version", replaced("calibration 1", "calibration 3"), "version 3"},
        {"a screen's version without its screen", replaced("calibration 1", "calibration 2"),
         "line 3: expected 'screen W H X Y'"},
        {"a screen in the board's version", replaced("camera 1\n", "camera 1\nscreen 9 9 0 0\n"),
         "line 3"},
        {"cut short", good.substr(0, good.size() - 3), "cut short"},
        {"three points", good.substr(0, good.find("point 128 672")), "before its four points"},
        {"a word changed", replaced("camera 1", "kamera 1"), "line 2"},
        {"a letter in a number", replaced("point 896 96", "point 896 9x"), "line 4"},
        {"a number too many", replaced("light 960 40", "light 960 40 1"), "line 7"},
        {"a channel out of range", replaced("camera 1", "camera 4"), "channel 4"},
        {"a capture outside the camera", replaced("point 896 96", "point 1024 96"), "1024,96"},
        {"a negative capture", replaced("point 896 96", "point -1 96"), "-1,96"},
        {"a capture on the empty slot", replaced("point 896 96", "point 0 0"), "0,0"},
        {"a target off the screen", replaced("0.9 0.1", "1.5 0.1"), "1.5,0.1"},
        {"a target that is no number", replaced("0.9 0.1", "nan 0.1"), "nan,0.1"},
        {"a light outside the camera", replaced("light 5 700", "light 5 768"), "5,768"},
        {"five lights", good + "light 1 1\nlight 2 2\nlight 3 3\n", "more than four lights"},
        {"something after the lights", good + "\n", "line 9"},
        {"too large", good + std::string(5000, '#'), "too large"},
        // What editors and typing do, said for what it is.
        {"a byte order mark", "\xEF\xBB\xBF" + good, "begins with a byte order mark"},
        {"CR LF line ends", std::regex_replace(good, std::regex("\n"), "\r\n"),
         "its lines end in CR LF"},
        {"a huge version", replaced("calibration 1", "calibration 99999999999"),
         "of version 99999999999, and this Vantrel reads 1"},
        {"a huge channel", replaced("camera 1", "camera 99999999999"),
         "camera channel 99999999999 is not 0..3"},
        {"a huge capture", replaced("point 896 96", "point 99999999999 96"),
         "camera position 99999999999,96 lies outside the camera's picture"},
        {"a huge target", replaced("0.9 0.1", "1e999 0.1"), "target 1e999,0.1 lies outside"},
        {"a huge light", replaced("light 5 700", "light 5 -99999999999"),
         "camera position 5,-99999999999 lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_FALSE(parseCalibration(c.text, &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    std::string problem;
    // The unchanged text must pass, or the rows above could all be refused for one common reason.
    // Lights may be left out, unlike the four points.
    EXPECT_TRUE(parseCalibration(good, &problem)) << problem;
    EXPECT_TRUE(parseCalibration(replaced("light 960 40\nlight 5 700\n", ""), &problem))
        << "no lights: " << problem;
}

// The desktop mode's calibrations name their screen, in a version of their own, so that the
// board and older programs refuse them rather than take them for their own.
TEST(CalibrationStore, AScreensCalibrationNamesItsScreen) {
    StoredCalibration c = sampleCalibration();
    c.screen = StoredScreen{1920, 1080, 1280, 0};
    const std::string text = formatCalibration(c);
    EXPECT_EQ(text.rfind("vantrel-calibration 2\ncamera 1\nscreen 1920 1080 1280 0\npoint ", 0), 0u)
        << text;
    std::string problem;
    const std::optional<StoredCalibration> back = parseCalibration(text, &problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(*back, c);
    // One value is out of range in each: width 0, height 40000, X -1. formatCalibration() writes
    // them all the same, and the refusal comes from parsing.
    for (const StoredScreen& wrong : {StoredScreen{0, 1080, 0, 0}, StoredScreen{1920, 40000, 0, 0},
                                      StoredScreen{1920, 1080, -1, 0}}) {
        c.screen = wrong;
        EXPECT_FALSE(parseCalibration(formatCalibration(c), &problem));
        EXPECT_NE(problem.find("is not one a desktop can have"), std::string::npos) << problem;
    }
}

TEST_F(TempFolder, ReadingTellsAMissingFileFromOneThatIsNotTaken) {
    // `missing` stands for nothing being there at all; something that is there but cannot be taken
    // leaves it false and says why in `problem`.
    const CalibrationRead missing = readCalibration((dir / "none").string());
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.calibration);
    const CalibrationRead folder = readCalibration(dir.string());
    EXPECT_FALSE(folder.missing);
    EXPECT_NE(folder.problem.find("not a file"), std::string::npos) << folder.problem;
    // A pipe in its place is refused at once rather than waited on.
    const fs::path fifo = dir / "fifo";
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a read that did not look at the kind of file first would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(readCalibration(fifo.string()).problem.find("not a file"), std::string::npos);
}

// ---- The board's names and marks ----

std::vector<u16> whiteBoard() {
    return std::vector<u16>(kCanvasWords, 0xffff);
}

class Boards : public TempFolder {
   protected:
    // This overrides the base's SetUp(), so that one is called by hand, and first; without it
    // `dir` would be empty.
    void SetUp() override {
        TempFolder::SetUp();
        // File names are in local time, so the zone is fixed and tzset() makes the C library take
        // it up; otherwise the expected 090807 would depend on the machine's zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // 2024-03-05 09:08:07 UTC.
    static std::time_t fixedTime() { return 1709629687; }
};

TEST_F(Boards, NamesInLocalTimeNeverOverAnExistingFile) {
    BoardSaver saver((dir / "Pictures/Vantrel").string(), fixedTime);
    std::vector<u16> board = whiteBoard();
    saver.newBoard(board.data());
    const std::string base = (dir / "Pictures/Vantrel/vantrel-2024-03-05-090807").string();
    write(base + "-2.png", "somebody's picture");
    std::vector<std::string> saved;
    for (size_t i = 0; i < 3; i++) {
        board[1000 + i] = 0x0000;
        const BoardSaver::Outcome outcome = saver.save(board.data());
        ASSERT_TRUE(outcome.saved) << outcome.error;
        saved.push_back(outcome.path);
    }
    // The first save gets the plain name. The second finds -2 taken by the file written above and
    // goes on to -3, the third to -4.
    EXPECT_EQ(saved, (std::vector<std::string>{base + ".png", base + "-3.png", base + "-4.png"}));
    EXPECT_EQ(read(base + "-2.png"), "somebody's picture");
    EXPECT_EQ(saver.lastSaved(), base + "-4.png");
}

// Every name of the second had already: the save says so, and names the folder.
TEST_F(Boards, ASecondWithEveryNameTakenSaysSo) {
    const std::string folder = (dir / "Vantrel").string();
    BoardSaver saver(folder, fixedTime);
    std::vector<u16> board = whiteBoard();
    saver.newBoard(board.data());
    const std::string base = folder + "/vantrel-2024-03-05-090807";
    write(base + ".png", "taken");
    // The plain name counts as the first, so with -2 to -1000 that makes 1 + 999 = 1000 files.
    for (int n = 2; n <= 1000; n++) write(base + "-" + std::to_string(n) + ".png", "taken");
    board[5] = 0;
    const BoardSaver::Outcome outcome = saver.save(board.data());
    EXPECT_FALSE(outcome.saved);
    // No file name was free to report, so the path is the folder's; when the folder cannot be
    // made, the path is the file's, as in AFailedSaveLeavesTheMarksUnsaved.
    EXPECT_EQ(outcome.path, folder);
    EXPECT_EQ(outcome.error, "it holds 1000 pictures of this second already");
    EXPECT_TRUE(saver.hasUnsavedMarks(board.data()));
}

TEST_F(Boards, MarksAreWhatNoSaveHasKept) {
    BoardSaver saver(dir.string(), fixedTime);
    std::vector<u16> board = whiteBoard();
    saver.newBoard(board.data());
    EXPECT_FALSE(saver.hasUnsavedMarks(board.data()));
    const auto at = [&board](int x, int y) -> u16& {
        return board[static_cast<size_t>(y * kCanvasWidth + x)];
    };
    // The swatch and the tool icon change with the colour and the tool: no mark.
    at(50, 435) = 0xf000;
    at(130, 430) = 0x0000;
    at(35, 420) = at(145, 450) = 0x1234;
    EXPECT_FALSE(saver.hasUnsavedMarks(board.data()));
    // x 34 is a mark where x 35 was none, y 419 where y 420 was none, and x 146 where x 145 was
    // none, which fixes those edges to the pixel. The last two are opposite corners of the canvas.
    for (const auto& [x, y] :
         {std::pair{34, 435}, {66, 435}, {50, 419}, {146, 430}, {0, 0}, {639, 479}}) {
        std::vector<u16> marked = board;
        marked[static_cast<size_t>(y * kCanvasWidth + x)] = 0x0000;
        EXPECT_TRUE(saver.hasUnsavedMarks(marked.data())) << x << "," << y;
    }
    at(300, 200) = 0x0000;
    ASSERT_TRUE(saver.save(board.data()).saved);
    EXPECT_FALSE(saver.hasUnsavedMarks(board.data()));
    at(300, 201) = 0x0000;
    EXPECT_TRUE(saver.hasUnsavedMarks(board.data()));
    // A new board needs nothing kept, whatever the last one held.
    saver.newBoard(whiteBoard().data());
    EXPECT_TRUE(saver.lastSaved().empty());
    EXPECT_FALSE(saver.hasUnsavedMarks(whiteBoard().data()));
}

// A save whose file has gone since (the user deleted it) is no save: the board is unsaved again,
// and 1 saves it anew.
TEST_F(Boards, ASaveWhoseFileIsGoneIsNoSave) {
    BoardSaver saver(dir.string(), fixedTime);
    std::vector<u16> board = whiteBoard();
    saver.newBoard(board.data());
    board[2000] = 0x0000;
    const BoardSaver::Outcome first = saver.save(board.data());
    ASSERT_TRUE(first.saved) << first.error;
    EXPECT_TRUE(saver.alreadySaved(board.data()));
    EXPECT_FALSE(saver.hasUnsavedMarks(board.data()));
    // From here the board's pixels do not change, only the file on disk does, so the saver has to
    // look at the file again when it is asked.
    fs::remove(first.path);
    EXPECT_FALSE(saver.alreadySaved(board.data()));
    EXPECT_TRUE(saver.hasUnsavedMarks(board.data()));
    // Another file under its name is not the save either.
    write(first.path, "somebody's");
    EXPECT_FALSE(saver.alreadySaved(board.data()));
    const BoardSaver::Outcome again = saver.save(board.data());
    ASSERT_TRUE(again.saved);
    EXPECT_NE(again.path, first.path);
    EXPECT_TRUE(saver.alreadySaved(board.data()));

    // A blank board saved and the picture deleted: nothing to keep when it is left.
    saver.newBoard(whiteBoard().data());
    // Each call gets a new vector that is gone at the end of the statement, so the saver must
    // compare the pixels themselves and may not rely on an address it saw before.
    EXPECT_FALSE(saver.alreadySaved(whiteBoard().data())) << "nothing saved on this board yet";
    const BoardSaver::Outcome blank = saver.save(whiteBoard().data());
    ASSERT_TRUE(blank.saved);
    fs::remove(blank.path);
    EXPECT_FALSE(saver.alreadySaved(whiteBoard().data()));
    // The two questions part here: no file keeps this board any more, yet a blank one has no marks
    // to lose.
    EXPECT_FALSE(saver.hasUnsavedMarks(whiteBoard().data()));
}

TEST(BoardNames, OnlyTheNamesASaveTakes) {
    for (const char* name : {"vantrel-2024-03-05-090807.png", "vantrel-2024-03-05-090807-2.png",
                             "vantrel-2024-03-05-090807-1000.png"})
        EXPECT_TRUE(isSaveName(name)) << name;
    for (const char* name :
         {"vantrel-demo.png", "vantrel-2024-03-05-090807", "vantrel-2024-03-05-090807-.png",
          "vantrel-2024-03-05-090807-02.png", "vantrel-2024-03-05-090807-x.png",
          "vantrel-2024-3-05-090807.png", "vantrel-2024-03-05-090807.png.png", "frame-000001.png"})
        EXPECT_FALSE(isSaveName(name)) << name;
}

TEST_F(Boards, AFailedSaveLeavesTheMarksUnsaved) {
    // A plain file stands where a folder is needed, so the folders cannot be made. This fails for
    // any user, even one whom file permissions do not stop.
    write(dir / "in-the-way", "a file");
    BoardSaver saver((dir / "in-the-way/Vantrel").string(), fixedTime);
    std::vector<u16> board = whiteBoard();
    saver.newBoard(board.data());
    board[5] = 0;
    const BoardSaver::Outcome outcome = saver.save(board.data());
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.path, (dir / "in-the-way/Vantrel/vantrel-2024-03-05-090807.png").string());
    EXPECT_NE(outcome.error.find("is not a folder"), std::string::npos) << outcome.error;
    EXPECT_TRUE(saver.hasUnsavedMarks(board.data()));
    EXPECT_TRUE(saver.lastSaved().empty());
}

// ---- Coming back to a calibration ----

ir_dot_t dot(int x, int y) {
    ir_dot_t d{};
    // The camera's positions are unsigned: a negative value wraps, -5 to 4294967291 in 32 bits,
    // and so lies far outside the picture.
    d.x = static_cast<u32>(x);
    d.y = static_cast<u32>(y);
    return d;
}

SystemView titleView() {
    SystemView view;
    const ScreenPoint targets[4] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
    for (int i = 0; i < 4; i++) view.targets[i] = {targets[i].u, targets[i].v};
    return view;
}

RemoteState cameraSeeing(std::vector<std::pair<int, int>> lights) {
    RemoteState camera;
    camera.connected = true;
    // Three axes at zero are taken for a Remote that is not connected, as a row of
    // TheChecksBeforeComingBack shows, so this one needs a reading at rest.
    camera.accel = kAccelAtRest;
    for (size_t i = 0; i < lights.size(); i++)
        camera.dots[i] = dot(lights[i].first, lights[i].second);
    return camera;
}

TEST(ComingBack, TheChecksBeforeComingBack) {
    const StoredCalibration stored = sampleCalibration();  // lights (960, 40) and (5, 700)
    SystemView swapped = titleView();
    swapped.cameraChannel = 0;
    swapped.buttonChannel = 1;
    SystemView otherTargets = titleView();
    otherTargets.targets[2].v = 0.8;
    RemoteState unplugged = cameraSeeing({{960, 40}});
    unplugged.connected = false;
    RemoteState stillAccel = cameraSeeing({{960, 40}});
    stillAccel.accel = {0, 0, 0};
    struct Case {
        const char* what;
        SystemView view;
        RemoteState camera;
        const char* refusal;  // null: comes back
    };
    // One known light near its old place is enough: (964, 45) is about 6 pixels from (960, 40) and
    // passes. (970, 40) and (5, 720), 10 and 20 pixels off, both count as moved. Seeing no lights
    // is no sign of a moved camera. Four lights leave no slot for the pen, and (893, 99) is about
    // 4 pixels from the capture at (896, 96), so it is refused although (960, 40) matches.
    const Case cases[] = {
        {"the same lights", titleView(), cameraSeeing({{960, 40}, {5, 700}}), nullptr},
        {"one light a few pixels off", titleView(), cameraSeeing({{964, 45}}), nullptr},
        {"one stored light among new ones", titleView(),
         cameraSeeing({{300, 300}, {6, 702}, {700, 20}}), nullptr},
        {"no lights to compare", titleView(), cameraSeeing({}), nullptr},
        {"every light moved", titleView(), cameraSeeing({{970, 40}, {5, 720}}),
         kCameraMovedMessage},
        {"not connected", titleView(), unplugged, "Wiimote #2, the camera, is not connected"},
        {"reads as not connected", titleView(), stillAccel, "is not connected"},
        {"the other Remote is the camera", swapped, cameraSeeing({{960, 40}}),
         "made with Wiimote #2 as the camera"},
        {"other targets", otherTargets, cameraSeeing({{960, 40}}), "other targets"},
        {"no slot left for the pen", titleView(),
         cameraSeeing({{960, 40}, {5, 700}, {300, 300}, {700, 20}}), "no room for the pen"},
        {"a light where a touch was", titleView(), cameraSeeing({{960, 40}, {893, 99}}),
         "lies where a touch was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResumePlan plan;
        const std::string refusal = planResume(stored, c.view, c.camera, &plan);
        if (c.refusal == nullptr)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

TEST(ComingBack, ThePlayedFramesAreACalibrationsInputs) {
    const StoredCalibration stored = sampleCalibration();
    RemoteState camera = cameraSeeing({{960, 40}});
    // Slot 1 is cleared between the lights in 0 and 2, so the pen has to go there and not after
    // the last light. Button 2 is down in the camera's state as well, and must not get into the
    // played frames.
    camera.dots[1] = ir_dot_t{};
    camera.dots[2] = dot(5, 700);  // a free slot between two lights
    camera.buttons = WPAD_BUTTON_2;
    ResumePlan plan;
    ASSERT_EQ(planResume(stored, titleView(), camera, &plan), "");
    // A starts the calibration, then each of the four touches takes one frame with the pen and one
    // without: 1 + 4 * 2 = 9.
    ASSERT_EQ(plan.steps.size(), 9u);
    std::vector<u32> buttons;
    std::vector<std::pair<u32, u32>> pens;
    for (size_t i = 0; i < plan.steps.size(); i++) {
        const RemoteState played = playedCamera(plan, i);
        buttons.push_back(played.buttons);
        EXPECT_TRUE(played.connected);
        EXPECT_EQ(played.accel.z, kAccelAtRest.z);
        EXPECT_EQ(played.dots[0].x, 960u);
        EXPECT_EQ(played.dots[2].x, 5u) << "the lights stay in their slots";
        EXPECT_EQ(played.dots[3].x, 0u);
        pens.emplace_back(played.dots[1].x, played.dots[1].y);
    }
    const u32 a = WPAD_BUTTON_A;
    EXPECT_EQ(buttons, (std::vector<u32>{a, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<std::pair<u32, u32>> expected{
        {0, 0}, {128, 96}, {0, 0}, {896, 96}, {0, 0}, {128, 672}, {0, 0}, {896, 672}, {0, 0}};
    EXPECT_EQ(pens, expected);

    // How the system must stand after each: the captures exactly as the calibration takes them.
    SystemView after = titleView();
    // The state after step 2: step 0 presses A, step 1 holds the pen at (128, 96), step 2 lifts it
    // and so completes one capture. Step 4 ends the second touch and would need two.
    after.mode = SystemView::Mode::kCalibrating;
    after.capturesDone = 1;
    after.captures[0] = {128.0 / kCameraWidth, 96.0 / kCameraHeight};
    EXPECT_TRUE(stepWentAsPlanned(plan, 2, after));
    EXPECT_FALSE(stepWentAsPlanned(plan, 1, after)) << "the touch is not taken before it ends";
    EXPECT_FALSE(stepWentAsPlanned(plan, 4, after));
    // This is far less than a pixel, yet it must be noticed: the captures are compared exactly,
    // with no tolerance.
    after.captures[0].u += 1e-12;
    EXPECT_FALSE(stepWentAsPlanned(plan, 2, after));
    after.captures[0].u -= 1e-12;
    after.mode = SystemView::Mode::kTitle;  // B pressed in between
    EXPECT_FALSE(stepWentAsPlanned(plan, 2, after));
}

TEST(ComingBack, ACompletedCalibrationIsStoredAsTheCameraSawIt) {
    SystemView view = titleView();
    view.mode = SystemView::Mode::kDrawing;
    view.capturesDone = 4;
    const StoredCalibration want = sampleCalibration();
    for (int i = 0; i < 4; i++)
        view.captures[i] = {want.captures[i].x / double(kCameraWidth),
                            want.captures[i].y / double(kCameraHeight)};
    view.cameraDots[0] = dot(960, 40);
    view.dotIsStatic[0] = true;
    view.cameraDots[1] = dot(5, 700);
    view.dotIsStatic[1] = true;
    // Marked as a light, yet left out of the result: the wrapped x is outside the picture, and
    // parseCalibration() refuses a file with such a light.
    view.cameraDots[2] = dot(-5, 100);  // no camera reports this
    view.dotIsStatic[2] = true;
    view.cameraDots[3] = dot(400, 400);  // the pen, not a light
    std::string why;
    const std::optional<StoredCalibration> got = completedCalibration(view, &why);
    ASSERT_TRUE(got) << why;
    EXPECT_EQ(*got, want);

    // Times the camera's width this is no whole number of pixels, so it is refused rather than
    // rounded. Index 2 is touch 3 in the message, which counts from 1.
    view.captures[2].u = 0.5 + 1e-9;  // not where any camera pixel lands
    EXPECT_FALSE(completedCalibration(view, &why));
    EXPECT_NE(why.find("touch 3"), std::string::npos) << why;
}

// ---- The lesson's input ----

class FixedSource : public InputSource {
   public:
    // The same sample at every call, without end. `sample` is public, and what a test changes in
    // it shows from the next call on.
    Sample startup() override { return sample; }
    std::optional<Sample> next() override { return sample; }
    Sample sample;
};

// A lesson input in a window, over a session with Remotes 1 and 2 connected.
struct InAWindow {
    InAWindow() : InAWindow(std::make_unique<FixedSource>()) {}
    WindowInputState window;
    // Points at the session that `input` owns, so it is good only as long as `input` keeps it.
    // Members are initialised in the order declared, so this one must stay above `input`: below
    // it, session.get() would run after the move and give null. `window` comes first because
    // `input` is given its address.
    FixedSource* fixed;
    LessonInput input;

   private:
    explicit InAWindow(std::unique_ptr<FixedSource> session)
        : fixed(session.get()), input(std::move(session), &window) {
        fixed->sample.remotes[0].connected = fixed->sample.remotes[1].connected = true;
    }
};

TEST(LessonInputs, CtrlSPressesOneOnTheRemoteInTheHand) {
    InAWindow t;

    // `save` stays true while the keys are down, and only the change from false to true makes a
    // press.
    t.window.save = true;
    EXPECT_EQ(t.input.next()->remotes[0].buttons, WPAD_BUTTON_1);
    EXPECT_EQ(t.input.next()->remotes[0].buttons, 0u) << "held: one press";
    t.window.save = false;
    // A sample with the keys up has to be read, or the next `save = true` would look like the same
    // press still held.
    t.input.next();

    // After a swap the hand is Remote 1.
    t.input.setRoles(1, 0);
    t.window.save = true;
    EXPECT_EQ(t.input.next()->remotes[1].buttons, WPAD_BUTTON_1);
    t.window.save = false;
    t.input.next();
    t.input.setRoles(0, 1);

    // The hand's Remote away: the camera Remote takes the press; no Remote at all: the lesson.
    t.fixed->sample.remotes[0].connected = false;
    t.window.save = true;
    EXPECT_EQ(t.input.next()->remotes[1].buttons, WPAD_BUTTON_1);
    t.window.save = false;
    t.fixed->sample.remotes[1].connected = false;
    t.input.next();
    EXPECT_FALSE(t.input.takeLoneSave());
    t.window.save = true;
    const Sample none = *t.input.next();
    EXPECT_EQ(none.remotes[0].buttons | none.remotes[1].buttons, 0u);
    EXPECT_TRUE(t.input.takeLoneSave());
    EXPECT_FALSE(t.input.takeLoneSave()) << "taken once";
}

// Button 2 never reaches the samples (nor so a recording): what its come-back plays does.
TEST(LessonInputs, ButtonTwoAndCAskForTheComeBackAndStayOutOfTheSamples) {
    InAWindow t;
    t.fixed->sample.remotes[2].connected = true;

    t.fixed->sample.remotes[0].buttons = WPAD_BUTTON_2 | WPAD_BUTTON_B;
    EXPECT_EQ(t.input.next()->remotes[0].buttons, u32{WPAD_BUTTON_B});
    EXPECT_TRUE(t.input.takeComeBackAsked());
    EXPECT_FALSE(t.input.takeComeBackAsked()) << "taken once";
    t.input.next();
    EXPECT_FALSE(t.input.takeComeBackAsked()) << "held: one press";
    t.fixed->sample.remotes[0].buttons = 0;
    t.input.next();

    // The camera Remote counts too; a Remote the system does not read does not.
    t.fixed->sample.remotes[1].buttons = WPAD_BUTTON_2;
    EXPECT_EQ(t.input.next()->remotes[1].buttons, 0u);
    EXPECT_TRUE(t.input.takeComeBackAsked());
    t.fixed->sample.remotes[1].buttons = 0;
    t.fixed->sample.remotes[2].buttons = WPAD_BUTTON_2;
    EXPECT_EQ(t.input.next()->remotes[2].buttons, 0u);
    EXPECT_FALSE(t.input.takeComeBackAsked());

    // C asks as well, with no Remote needed.
    t.fixed->sample = Sample{};
    t.window.resume = true;
    const Sample none = *t.input.next();
    EXPECT_EQ(none.remotes[0].buttons | none.remotes[1].buttons, 0u);
    EXPECT_TRUE(t.input.takeComeBackAsked());
    t.input.next();
    EXPECT_FALSE(t.input.takeComeBackAsked()) << "held: one press";
}

TEST(LessonInputs, APlanPlaysOverTheCameraRemoteThenTheSessionGoesOn) {
    auto session = std::make_unique<FixedSource>();
    FixedSource* fixed = session.get();
    LessonInput input(std::move(session), nullptr);
    fixed->sample.remotes[0].connected = true;
    fixed->sample.remotes[0].buttons = WPAD_BUTTON_B;
    // The session's camera has (300, 300) in slot 1, where the plan puts the pen, so that slot
    // tells whose frame came out.
    fixed->sample.remotes[1] = cameraSeeing({{960, 40}, {300, 300}});

    ResumePlan plan;
    ASSERT_EQ(planResume(sampleCalibration(), titleView(), cameraSeeing({{960, 40}}), &plan), "");
    input.play(plan);
    for (size_t i = 0; i < plan.steps.size(); i++) {
        const Sample s = *input.next();
        EXPECT_EQ(input.lastPlayedStep(), static_cast<int>(i));
        EXPECT_TRUE(s.remotes[1] == playedCamera(plan, i)) << "step " << i;
        EXPECT_EQ(s.remotes[0].buttons, WPAD_BUTTON_B) << "the other Remote plays on";
    }
    // Already false once the last frame has been handed out, though its effect can only be judged
    // afterwards. So lastPlayedStep() still gives 8 and plan() stays, until the next sample sets
    // the step to -1.
    EXPECT_FALSE(input.playing());
    ASSERT_NE(input.plan(), nullptr) << "kept for the check after its last frame";
    const Sample after = *input.next();
    EXPECT_EQ(input.lastPlayedStep(), -1);
    EXPECT_EQ(after.remotes[1].dots[1].x, 300u);

    input.play(plan);
    // One frame of nine, so the plan is stopped midway; the next sample must not go on with step
    // 1.
    input.next();
    input.stop();
    EXPECT_EQ(input.next()->remotes[1].dots[1].x, 300u) << "stopped: the session's own";
}

}  // namespace
}  // namespace vantrel
