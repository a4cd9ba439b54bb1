import QtQuick
import QtTest
import Quillorane.UiToolkit

// QLBidi puts names and numbers into a screen's sentences by the same rule as the C++ side: what the text
// opens is closed at its end, a closer without an opener is taken out, and a text item then shows the
// program's words in order around a name that holds direction controls, in English and in Arabic.
Item {
    id: page
    width: 900
    height: 200

    TextEdit {
        id: shown
        readOnly: true
        textFormat: TextEdit.PlainText
        font.pixelSize: 20
    }

    TestCase {
        name: "Bidi"
        when: windowShown

        function test_closesWhatTheTextOpens_data() {
            return [
                { tag: "plain", text: "Dana Second", closed: "Dana Second" },
                { tag: "left-to-right isolate", text: "Dana\u2066", closed: "Dana\u2066\u2069" },
                { tag: "right-to-left isolate", text: "Dana Second\u2067", closed: "Dana Second\u2067\u2069" },
                { tag: "first-strong isolate", text: "\u2068Dana", closed: "\u2068Dana\u2069" },
                { tag: "override, then isolate", text: "\u202EDana Second\u2067",
                  closed: "\u202EDana Second\u2067\u2069\u202C" },
                { tag: "paired", text: "\u202EDana\u202C \u2067Second\u2069", closed: "\u202EDana\u202C \u2067Second\u2069" },
                { tag: "stray isolate closer", text: "Dana\u2069\u202E Second", closed: "Dana\u202E Second\u202C" },
                { tag: "stray embedding closer", text: "\u202CDana", closed: "Dana" }
            ]
        }
        function test_closesWhatTheTextOpens(data) {
            compare(QLBidi.isolated(data.text), "\u2068" + data.closed + "\u2069")
            compare(QLBidi.ltr(data.text), "\u2066" + data.closed + "\u2069")
        }

        function isControl(c) {
            return /[\u202A-\u202E\u2066-\u2069]/.test(c)
        }

        // Where the sentence of `pieces` (odd ones are names, put in with `insert`) reads wrong, or "":
        // the carets between two letters of a piece must stand after those of the piece before it, and
        // move in the reading direction inside the program's own pieces.
        function misread(pieces, insert, rightToLeft) {
            let text = ""
            const starts = []
            for (let i = 0; i < pieces.length; ++i) {
                starts.push(text.length)
                text += i % 2 ? insert(pieces[i]) : pieces[i]
            }
            starts.push(text.length)
            shown.text = text
            const sign = rightToLeft ? -1 : 1
            let endOfLast = null
            for (let piece = 0; piece < pieces.length; ++piece) {
                let first = null, last = null, previous = null
                for (let i = starts[piece] + 1; i < starts[piece + 1]; ++i) {
                    if (isControl(text[i - 1]) || isControl(text[i]))
                        continue
                    const at = sign * shown.positionToRectangle(i).x
                    if (piece % 2 === 0 && previous !== null && at < previous)
                        return "piece " + piece + " reads backwards"
                    previous = at
                    first = first === null ? at : Math.min(first, at)
                    last = last === null ? at : Math.max(last, at)
                }
                if (first === null)
                    continue
                if (endOfLast !== null && first < endOfLast)
                    return "piece " + piece + " stands before the one before it"
                endOfLast = last
            }
            return ""
        }

        function test_sentencesKeepTheirOrder_data() {
            const dana = "\u202EDana Second\u2067"
            return [
                { tag: "en joined", pieces: ["", dana, " has joined the chat."], rightToLeft: false },
                { tag: "en renamed", pieces: ["", dana, " changed the chat name to: ", "Night shift", ""], rightToLeft: false },
                { tag: "en stray isolate closer", pieces: ["", "Dana\u2069\u202E Second", " is typing..."], rightToLeft: false },
                { tag: "ar renamed, trailing right-to-left isolate", rightToLeft: true,
                  pieces: ["\u063A\u064A\u0651\u0631 ", "Dana Second\u2067",
                           " \u0627\u0633\u0645 \u0627\u0644\u062F\u0631\u062F\u0634\u0629 \u0625\u0644\u0649: ",
                           "Night shift", ""] },
                { tag: "ar joined, stray isolate closer", rightToLeft: true,
                  pieces: ["\u0627\u0646\u0636\u0645 ", "Dana\u2069\u202D Second",
                           " \u0625\u0644\u0649 \u0627\u0644\u062F\u0631\u062F\u0634\u0629."] }
            ]
        }
        function test_sentencesKeepTheirOrder(data) {
            compare(misread(data.pieces, QLBidi.isolated, data.rightToLeft), "")
            // Put in as given, the same name reorders the sentence.
            verify(misread(data.pieces, function (name) { return "\u2068" + name + "\u2069" }, data.rightToLeft) !== "")
        }
    }
}
