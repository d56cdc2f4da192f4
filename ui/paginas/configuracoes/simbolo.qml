import QtQuick

// A symbol glyph written as text ("▾", "↺", "›", "✓"…) in the embedded
// DejaVu Sans, so it never depends on the machine's fonts. Set `text`,
// `font.pixelSize`, `color` and the place, as on any Text.
Text {
    font.family: "DejaVu Sans"
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
