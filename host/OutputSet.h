// The command-line host's outputs in a folder, replaced as one set: a kill at any
// moment leaves either the previous complete set or the new complete set, never
// a mix of the two, and no file of one set beside a file of the other.
//
// Layout in the folder DIR:
//
//   DIR/<name>              a symbolic link to .kestrum/current/<name>, for every
//                           name the live set holds (terrain.obj, stats.json, ...)
//   DIR/.kestrum/current    a symbolic link to the live set's folder
//   DIR/.kestrum/set-<id>/  the files of one complete set
//
// Replacing the set writes the new set's folder (Begin, then the files, then
// Commit), makes sure DIR/<name> links exist for its names, then renames a new
// link over `current`: that one atomic step changes every DIR/<name> at once. Afterwards the links
// of names the new set lacks are removed (they point at nothing) and so is the old folder. What an
// interrupted replacement leaves in .kestrum is removed by the next one; when a
// handled signal ends the program meanwhile, Signals removes it at once.
//
// Regular files already at DIR/<name> (from before this layout) first become the
// live set themselves (hard links, or copies where links cannot be made), so that
// replacing them by links changes nothing visible. A folder at DIR/<name> is an
// error. Files of DIR under other names are never touched.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class OutputSet {
  public:
    // `names`: every name a set may hold (plain file names; a name may also be a
    // folder of files, which its DIR/<name> link shows whole).
    OutputSet(std::filesystem::path dir, std::vector<std::string> names);
    // A set begun and neither committed nor abandoned is abandoned.
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Starts a new set: clears what interrupted replacements left, and makes the
    // folder (Staging) that the new set's files are written into, under their
    // names; a writer may go through temporary names "<name>.tmp-<pid>" there.
    // False, with the reason in `error`, when the folder cannot be written.
    bool Begin(std::string& error);
    const std::filesystem::path& Staging() const { return staging_; }
    // Makes the files of the staging folder the live set, in one step. False, with
    // the reason in `error`, when the folder cannot be written; the previous set is
    // then still the live one.
    bool Commit(std::string& error);
    // Gives the new set up: the previous set stays the live one.
    void Abandon();

    // Begin, the files (name and content; each name one of the set's names), Commit.
    bool Replace(const std::vector<std::pair<std::string, std::string>>& files, std::string& error);

    // Called after every step of Begin and Commit that changes the folder, with the
    // step's number from 1 on; what it throws leaves them there, as a kill would
    // (tests look at what is left).
    std::function<void(int step)> afterStep;

  private:
    void Step();

    std::filesystem::path dir_;
    std::vector<std::string> names_;
    std::filesystem::path store_, staging_;
    std::string live_, fresh_; // the live set's folder and the new one's (in the store)
    bool switched_ = false;
    int step_ = 0;
};
