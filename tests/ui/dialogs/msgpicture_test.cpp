// The picture beside a message box's text: a message and a question alike
// show it, the error picture for a failure or a refusal.
#include <QImage>

#include "dlgfixture.h"

using namespace dlgtest;

namespace {

class MsgPictureTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    skin.Write("msgico.png", 40, 40, 0xFF2080C0);
    skin.Write("msgerr.png", 40, 40, 0xFFC02020);
  }

  // The box of `mode` as it draws the place of its picture, left of its text.
  static QImage PicturePlace(int mode, bool error) {
    CMsgDlg d;
    d.m_nMode = mode;
    d.m_bError = error;
    d.m_strText = u"Delete the macro \"Alpha\"?";
    QImage shown;
    auto watch = OnModal([&](QWidget* w) {
      shown = w->grab(QRect(45, 85, 40, 40)).toImage().convertToFormat(QImage::Format_ARGB32);
      Click(d.CancelButton().isVisible() ? d.CancelButton() : d.OkButton());
    });
    d.DoModal();
    return shown;
  }
};

}  // namespace

TEST_F(MsgPictureTest, AQuestionShowsThePictureAMessageShows) {
  for (const bool error : {false, true}) {
    SCOPED_TRACE(error ? "error picture" : "information picture");
    const QImage message = PicturePlace(MSGDLG_MESSAGE, error), question = PicturePlace(MSGDLG_CONFIRM, error);
    ASSERT_FALSE(question.isNull());
    EXPECT_EQ(question.pixel(20, 20), error ? 0xFFC02020u : 0xFF2080C0u) << "the question shows its picture";
    EXPECT_EQ(question, message);
  }
}
