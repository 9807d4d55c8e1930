#pragma once

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <utility>

class LineControl;

// The layout of a line's text as shown: only a window of it, from the first character shown at
// the leading edge (the scroll position) for at most WindowChars characters, with the input
// method's preedit string at the caret. The layout is kept until the text, the scroll position or
// the look changes, so a long text costs a layout of the window per key rather than of all of it.
//
// The scroll goes by whole characters so that the caret is in view and, where the text allows, no
// space is left empty at the trailing side; only a preedit string wider than the line scrolls it
// by pixels. It reads the text, caret and preedit from its LineControl and what it is shown on
// from a Surface.
class LineLayout
{
public:
    // Where the line is shown.
    class Surface
    {
    public:
        virtual QFont font() const = 0;
        // The width the text has, in pixels.
        virtual qreal width() const = 0;
        // While false, the scroll position waits to be found until something asks for it.
        virtual bool showing() const = 0;
        // The scroll position moved.
        virtual void scrolled() = 0;

    protected:
        ~Surface() = default;
    };

    // The characters laid out at most from the first one shown.
    static constexpr int WindowChars = 512;

    struct Shown
    {
        int start = -1;       // text index of the window's first character
        int length = 0;       // text characters in the window (the preedit string comes on top)
        bool preedit = false; // the preedit string is in the window, at the caret
        bool rtl = false;     // laid out right to left
        QTextLayout layout;
    };

    LineLayout(const LineControl &text, Surface &surface) : m_text(text), m_surface(surface) {}

    // The text, preedit or font changed.
    void invalidate() { m_shown.reset(); }
    // A new text: shown from its start.
    void restart()
    {
        m_scroll = 0;
        m_shown.reset();
    }
    // Scrolls the caret into view now or, while the surface is not showing, when next asked.
    void ensureCursorVisible();
    void resolveScroll() const;

    const Shown &shown() const;
    // The first character shown.
    int scroll() const;
    // The positions laid out now, [first, last].
    std::pair<int, int> laidOutPositions() const;
    // Index in the shown window's layout of a text position.
    int displayIndex(const Shown &s, int position) const;
    // x of a text position in the window's layout (see origin()); outside the window, beyond its
    // leading or trailing edge.
    qreal xOf(int position) const;
    // The caret in the layout: inside the preedit string where the input method puts it there.
    qreal caretX() const;
    // Where the layout's x = 0 is from the left edge of the text's width: a right-to-left window
    // has its first character at the right edge.
    qreal origin() const;
    // The text position nearest to x from the left edge of the text's width, the preedit string
    // counted in; never past the text's end.
    int positionAt(qreal x) const;

private:
    void scrollToCursor();
    qreal widthOf(int from, int to) const;
    qreal leadAt(int scroll) const;
    int characterStart(int position) const;
    template <typename Fits> int firstFitting(int from, int to, const Fits &fits) const;
    int scrollGuess(int from, int to, qreal width) const;
    int scrollBringingCaretIn(int scroll, qreal width) const;
    int scrollFillingEnd(int scroll, qreal width) const;
    QString withPreedit(int from, int to) const;

    const LineControl &m_text;
    Surface &m_surface;
    mutable int m_scroll = 0;        // first character shown at the leading edge
    mutable qreal m_pixelScroll = 0; // and pixels of it hidden beyond that edge
    mutable std::unique_ptr<Shown> m_shown;
    mutable bool m_scrollPending = false;
};
