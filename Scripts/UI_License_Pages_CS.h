#pragma once
// The licence page of the options panel: the licence texts of every library and font the game
// ships with (content/licenses, listed in licenses/index.json), shown a page at a time. Lines
// are wrapped at `charactersPerLine`; each library starts on a page of its own. The texts are
// read the first time the page is shown.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_License_Pages_CS : public eng::Component {
public:
    eng::Ref<eng::Text> licenseText;  // the page
    eng::Ref<eng::Text> pageText;     // "Bullet Physics 3.24   1 / 4   (page 1 of 60)"
    int linesPerPage = 24;
    int charactersPerLine = 110;
    std::string indexFile = "licenses/index.json";

    void Next_Page();
    void Previous_Page();
    void Next_Library();
    void Previous_Library();

    void awake() override;

    // For tests and the dump: the pages made, and the one shown.
    struct Page {
        int library = 0;
        int ofLibrary = 0;  // its number within the library, from 1
        std::string text;
    };
    const std::vector<Page>& pages() const { return pages_; }
    const std::vector<std::string>& titles() const { return titles_; }
    int current_page() const { return current_; }

    // Lines of at most `width` characters (UTF-8 counted as characters), broken at blanks
    // where a line has one; tabs become blanks.
    static std::vector<std::string> Wrap(const std::string& text, int width);

    template <class D>
    static void describe(D& d) {
        d.field("licenseText", &UI_License_Pages_CS::licenseText);
        d.field("pageText", &UI_License_Pages_CS::pageText);
        d.field("linesPerPage", &UI_License_Pages_CS::linesPerPage);
        d.field("charactersPerLine", &UI_License_Pages_CS::charactersPerLine);
        d.field("indexFile", &UI_License_Pages_CS::indexFile);
        d.op("Next_Page", &UI_License_Pages_CS::Next_Page);
        d.op("Previous_Page", &UI_License_Pages_CS::Previous_Page);
        d.op("Next_Library", &UI_License_Pages_CS::Next_Library);
        d.op("Previous_Library", &UI_License_Pages_CS::Previous_Library);
    }

private:
    void load();
    void add_library(const std::string& title, const std::string& text);
    void show(int page);

    std::vector<Page> pages_;
    std::vector<std::string> titles_;
    int current_ = 0;
};
