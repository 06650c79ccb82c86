// The pictures the README shows are the program's own: each is what its script replays to
// today, pixel for pixel, so a change of the screens cannot leave a stale picture behind.
#include "harness.h"

namespace e2e {
namespace {

struct DocPicture {
    const char* picture;  // in the tree
    const char* script;   // what makes it
};

const DocPicture kPictures[] = {
    // `make demo` writes the same picture to build/demo.png.
    {VANTREL_DOCS_IMAGES "/board.png", VANTREL_DEMO},
    {VANTREL_DOCS_IMAGES "/test-screen.png", VANTREL_DOCS_IMAGES "/test-screen.vscript"},
};

TEST(DocsPictures, AreWhatTheirScriptsReplayTo) {
    for (const DocPicture& p : kPictures) {
        SCOPED_TRACE(p.picture);
        TempDir dir;
        const RunResult r = run(VANTREL_EXE, {"--headless", "--script", p.script, "--screenshot",
                                              dir / "replayed.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(samePicture(dir / "replayed.png", p.picture))
            << "to make it again: vantrel --headless --script " << p.script << " --screenshot "
            << p.picture;
    }
}

}  // namespace
}  // namespace e2e
