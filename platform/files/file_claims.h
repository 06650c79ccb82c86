// The files one run reads and writes, so that two outputs never name the same file and no
// output names the script being read: each would destroy the other. Checked before anything
// runs. Two names are the same file when they resolve to one: by device and inode where the
// file exists (hard and symbolic links included), otherwise by the full path with the links
// of its folder followed. The null device may take any number of outputs.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

// Whether `path` leads to the null device, which takes any output and keeps nothing.
bool isNullDevice(const std::string& path);

class FileClaims {
   public:
    // `what` names the claim in messages ("--record", "demo.vscript:12: screenshot"). Each
    // returns empty, or the usage error to report. Claims with the same `group` may share a
    // file (a script's screenshot lines may write one picture again and again).
    std::string output(const std::string& what, const std::string& path,
                       const std::string& group = {});
    std::string input(const std::string& what, const std::string& path);
    // A folder the run writes numbered files into (frame-NNNNNN.png): no other claim may
    // name a file there that it would overwrite.
    std::string outputFolder(const std::string& what, const std::string& dir,
                             bool (*writesName)(const std::string& name));

   private:
    struct Identity {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        std::string resolved;  // full path, links followed
        bool nullDevice = false;
    };
    struct Claim {
        std::string what;
        std::string group;
        bool isInput = false;
        std::string path;
        Identity id;
        Identity folder;  // the folder it is in
        std::string name;
    };
    struct Folder {
        std::string what;
        std::string dir;
        Identity id;
        bool (*writesName)(const std::string& name);
    };

    static Identity identify(const std::string& path);
    static bool same(const Identity& a, const Identity& b);
    std::string add(Claim claim);
    static std::string conflict(const Claim& a, const Claim& b);
    static std::string inFolder(const Claim& c, const Folder& f);

    std::vector<Claim> claims_;
    std::vector<Folder> folders_;
};

}  // namespace vantrel
