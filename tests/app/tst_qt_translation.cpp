// Qt's Russian translation as the program loads it at start: the texts Qt draws itself in the
// save dialog, its overwrite question and the standard buttons come out in Russian.

#include <QtTest>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt_translation.h"

namespace {

// A button's text without the mnemonic marker.
QString Plain(const QAbstractButton* button)
{
    return button ? button->text().remove(QLatin1Char('&')) : QStringLiteral("<no button>");
}

}  // namespace

class TstQtTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void texts_data();
    void texts();
};

void TstQtTranslation::initTestCase()
{
    QVERIFY2(InstallQtTranslation(*QCoreApplication::instance()),
             "qtbase_ru.qm not found: the package qt6-translations-l10n is missing");
}

void TstQtTranslation::texts_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");

    // The save dialog as the window opens it: Qt's own, not the desktop's.
    QFileDialog dialog(nullptr, QStringLiteral("t"), QDir::tempPath(), QStringLiteral("DXF (*.dxf)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QTest::newRow("save dialog, save") << Plain(buttons->button(QDialogButtonBox::Save)) << "Сохранить";
    QTest::newRow("save dialog, cancel") << Plain(buttons->button(QDialogButtonBox::Cancel)) << "Отмена";
    QTest::newRow("overwrite question")
        << QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
               .arg(QStringLiteral("a.dxf"))
        << "a.dxf уже существует.\nЗаменить его?";

    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("question, yes") << Plain(box.button(QMessageBox::Yes)) << "Да";
    QTest::newRow("question, no") << Plain(box.button(QMessageBox::No)) << "Нет";
}

void TstQtTranslation::texts()
{
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

QTEST_MAIN(TstQtTranslation)
#include "tst_qt_translation.moc"
