#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace sdx::records {

// The examples on what the music holds (records/MusicExamples.h), a row below the
// record page's views that find mode shows while it is on: Instrument, Notes and
// Channels boxes, Drums and Karaoke check boxes (greyed: no condition, as the page's
// Lyrics box in find mode) and the Standard list (blank, GM, GS, XG, none). A box
// takes what the command line takes after the field's "=": a value or LOW..HIGH, or
// one of != < <= > >= before the value.
class MusicExampleFields : public QWidget
{
    Q_OBJECT
public:
    explicit MusicExampleFields(QWidget* parent = nullptr);

    // Empties every example.
    void clear();
    bool empty() const;

    // The examples as terms of the store's filter syntax joined by " And "; empty
    // without an example. Throws AppError 2 naming the field and the value for an
    // example the field cannot take.
    QString condition(const QLocale& locale) const;

    QLineEdit* txtInstrument() const { return m_instrument; }
    QLineEdit* txtNotes() const { return m_notes; }
    QLineEdit* txtChannels() const { return m_channels; }
    QCheckBox* chkDrums() const { return m_drums; }
    QCheckBox* chkKaraoke() const { return m_karaoke; }
    QComboBox* cboStandard() const { return m_standard; }

signals:
    // An example was typed, ticked or chosen.
    void changed();

private:
    QLineEdit* m_instrument = nullptr;
    QLineEdit* m_notes = nullptr;
    QLineEdit* m_channels = nullptr;
    QCheckBox* m_drums = nullptr;
    QCheckBox* m_karaoke = nullptr;
    QComboBox* m_standard = nullptr;
};

} // namespace sdx::records
