/*
 * Reads a JSON index of licence texts, wraps each text into lines and cuts the lines into pages,
 * then writes one page and its place in the whole into two text widgets. Everything is built once
 * in awake: load reads the files and add_library fills the page and title lists. The four paging
 * methods then only pick an index into those lists and pass it to show, which brings it into range
 * and redraws. A list or text that cannot be read becomes a page saying so, so the lists are not
 * empty after load.
 */
#include "Scripts/UI_License_Pages_CS.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/io/content.h"

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx. Wrap skips them, so it counts and cuts only
// at the first byte of a character.
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Columns a character starting at this byte takes: wide (CJK and the like, whose UTF-8 starts
// at 0xE1 or above) count two.
int columns(char lead) {
    // A letter led by 0xC3 takes one column, a kanji led by 0xE6 two. Long dashes and curly
    // quotes, led by 0xE2, also count two, which can only make a line break earlier.
    return static_cast<unsigned char>(lead) >= 0xE1 ? 2 : 1;
}

// A tab becomes four blanks whatever column it stands in, and dropping '\r' lets CRLF texts wrap
// like LF ones. Trimming the end turns a line of blanks into an empty one, which Wrap can then
// drop at the end of a text.
std::string clean_line(std::string line) {
    std::string out;
    for (char c : line) {
        if (c == '\t')
            out += "    ";
        else if (c != '\r')
            out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

// Each source line is wrapped by itself, so the text's own breaks stay. With width 10, "hello
// brave world" overflows at the "e" of "brave", is cut at the blank before it, and ends as
// "hello", "brave", "world".
std::vector<std::string> UI_License_Pages_CS::Wrap(const std::string& text, int width) {
    // The floor of 10 keeps the inner loop finite: the first character, at most two columns wide,
    // has to fit, or a cut at byte 0 would leave the rest as long as before.
    width = std::max(width, 10);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string rest = clean_line(text.substr(start, end - start));
        for (;;) {
            // The byte where the width runs out, and the last blank before it.
            int used = 0;
            // A cut still at the end of the line after the scan means that all of it fits.
            size_t cut = rest.size();
            size_t blank = std::string::npos;
            for (size_t i = 0; i < rest.size(); ++i) {
                if (continuation(rest[i]))
                    continue;
                used += columns(rest[i]);
                if (used > width) {
                    cut = i;
                    break;
                }
                // A blank at byte 0 is no break point, since cutting there would give an empty
                // line.
                if (rest[i] == ' ' && i > 0)
                    blank = i;
            }
            if (cut == rest.size()) {
                lines.push_back(rest);
                break;
            }
            if (blank != std::string::npos) {
                lines.push_back(rest.substr(0, blank));
                // The blank at the break goes to neither line.
                rest = rest.substr(blank + 1);
            } else {
                // A word longer than the width is cut in mid-word, but never inside a character,
                // as cut is always a first byte.
                lines.push_back(rest.substr(0, cut));
                rest = rest.substr(cut);
            }
        }
        if (end == text.size())
            break;
        start = end + 1;
    }
    // No blank lines at the end of a text.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

void UI_License_Pages_CS::awake() {
    load();
    show(0);
}

// Fills both lists from scratch. Each failure path still adds a library, so show has a page to
// draw.
void UI_License_Pages_CS::load() {
    pages_.clear();
    titles_.clear();
    eng::ContentLibrary* content = world().service<eng::ContentLibrary>();
    std::string text;
    std::string error;
    if (!content || !content->read_file(indexFile, text, error)) {
        eng::log("UI_License_Pages_CS: the licence list cannot be read: {}",
                 content ? error : "no content library");
        add_library("Licences", "The licence texts could not be read.");
        return;
    }
    // With these arguments the parser throws nothing; bad JSON comes back as a discarded value,
    // tested below. The contains test has to come before the lookup because a const object's []
    // cannot add a missing key.
    const nlohmann::json index = nlohmann::json::parse(text, nullptr, false);
    const bool shaped = !index.is_discarded() && index.is_object() && index.contains("libraries") &&
                        index["libraries"].is_array();
    if (!shaped) {
        eng::log("UI_License_Pages_CS: {} is not a licence list", content->path(indexFile));
        add_library("Licences", "The licence texts could not be read.");
        return;
    }
    for (const nlohmann::json& entry : index["libraries"]) {
        if (!entry.is_object() || !entry.contains("title") || !entry["title"].is_string() ||
            !entry.contains("file") || !entry["file"].is_string()) {
            eng::log("UI_License_Pages_CS: {} lists an entry without a title and a file",
                     content->path(indexFile));
            // A malformed entry is skipped and the rest of the list is still read.
            continue;
        }
        const std::string title = entry["title"].get<std::string>();
        std::string licence;
        // A library whose file cannot be read keeps its title and gets a page with this message.
        if (!content->read_file(entry["file"].get<std::string>(), licence, error)) {
            eng::log("UI_License_Pages_CS: {}", error);
            licence = "This licence text could not be read.";
        }
        add_library(title, licence);
    }
    if (pages_.empty())
        add_library("Licences", "No licence texts are listed.");
}

// Appends one library's pages in a row, an order Next_Library relies on. 50 lines at 24 a page
// give pages of 24, 24 and 2 lines. The library number is the title's index in titles_.
void UI_License_Pages_CS::add_library(const std::string& title, const std::string& text) {
    const int library = static_cast<int>(titles_.size());
    titles_.push_back(title);
    const std::vector<std::string> lines = Wrap(text, charactersPerLine);
    // At least one line a page, or the loop below would not advance.
    const size_t perPage = static_cast<size_t>(std::max(linesPerPage, 1));
    int number = 1;
    // The test for 0 gives an empty text one blank page, so each library has a page that
    // Previous_Library can find.
    for (size_t first = 0; first < lines.size() || first == 0; first += perPage) {
        Page page;
        page.library = library;
        page.ofLibrary = number++;
        for (size_t i = first; i < std::min(lines.size(), first + perPage); ++i) {
            if (i > first)
                page.text += '\n';
            page.text += lines[i];
        }
        pages_.push_back(std::move(page));
        if (lines.empty())
            break;
    }
}

void UI_License_Pages_CS::show(int page) {
    if (pages_.empty())
        return;
    const int count = static_cast<int>(pages_.size());
    // With 60 pages, -1 becomes 59 and 60 becomes 0. Adding count is needed because % keeps the
    // sign of a negative number.
    current_ = ((page % count) + count) % count;  // wraps both ways
    const Page& p = pages_[current_];
    int ofLibrary = 0;
    for (const Page& q : pages_)
        ofLibrary += q.library == p.library;
    if (eng::Text* t = licenseText.get())
        t->text = p.text;
    if (eng::Text* t = pageText.get())
        t->text = fmt::format("{}   {} / {}      (page {} of {})", titles_[p.library], p.ofLibrary,
                              ofLibrary, current_ + 1, count);
}

void UI_License_Pages_CS::Next_Page() {
    show(current_ + 1);
}

void UI_License_Pages_CS::Previous_Page() {
    show(current_ - 1);
}

void UI_License_Pages_CS::Next_Library() {
    if (pages_.empty())
        return;
    const int library = pages_[current_].library;
    int i = current_;
    while (i < static_cast<int>(pages_.size()) && pages_[i].library == library)
        ++i;
    show(i);  // past the last library: back to the first
}

void UI_License_Pages_CS::Previous_Library() {
    if (pages_.empty())
        return;
    // The first page of the library before this one (the last library before the first).
    const int count = static_cast<int>(titles_.size());
    // With 5 libraries, going back from library 0 gives -1, then 4, the last one.
    const int wanted = ((pages_[current_].library - 1) % count + count) % count;
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
        if (pages_[i].library == wanted) {
            show(i);
            return;
        }
}
