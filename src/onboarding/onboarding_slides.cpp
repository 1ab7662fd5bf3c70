/*
 * Holds the tour's texts and puts together the list for one role. Each group sits in a
 * function-local static list, built on first use and handed out by const reference. build_slides
 * copies the common group and appends one role group to the copy, so the shared lists never
 * change. The order written here is the order in the returned list.
 */
#include "onboarding/onboarding_slides.h"

namespace OnboardingSlides {

namespace {

// These come first for every role. The last one states the hours 23:00–01:00 in words, the same as
// WINDOW_START_SECONDS and WINDOW_END_SECONDS in MaintenanceWindow; nothing links them, so a
// change to those constants needs a change here too.
const QList<Slide> &common_slides()
{
    // Adjacent literals are joined without a separator, so a text split over two source lines
    // carries its own space at the break.
    static const QList<Slide> slides{
        {QStringLiteral("▦"), QStringLiteral("Плитки-разделы"),
         QStringLiteral("Все разделы собраны плитками на одном экране. Нажмите на плитку, чтобы открыть раздел, "
                        "а кнопка со стрелкой вернёт к сетке.")},
        {QStringLiteral("◷"), QStringLiteral("Слоты и брони"),
         QStringLiteral("В разделе слотов выберите время и запишитесь на занятие. Свою бронь можно отменить "
                        "запросом на отмену — его подтверждает инструктор.")},
        {QStringLiteral("✓"), QStringLiteral("Билеты ПДД"),
         QStringLiteral("Решайте билеты и отдельные вопросы — прогресс сохраняется. На экране прогресса видны "
                        "частые ошибки, их можно повторить.")},
        {QStringLiteral("✉"), QStringLiteral("Чат"),
         QStringLiteral("Долгое нажатие на сообщение открывает ответ, удаление и копирование. Поиск по истории "
                        "и быстрые шаблоны — в меню «⋮» и «+».")},
        {QStringLiteral("◔"), QStringLiteral("Уведомления"),
         QStringLiteral("Напоминания о занятиях и сообщения чата приходят уведомлениями. Их виды и тихие часы "
                        "настраиваются в настройках.")},
        {QStringLiteral("☾"), QStringLiteral("Техработы 23:00–01:00"),
         QStringLiteral("Ночью по московскому времени сервис обновляется: можно смотреть только план занятий, "
                        "запись и отмена закрыты.")},
    };
    return slides;
}

// The fallback group of build_slides, so its texts also reach users whose role is empty or not
// recognised. With its two slides the tour has 6 + 2 = 8.
const QList<Slide> &student_slides()
{
    static const QList<Slide> slides{
        {QStringLiteral("▤"), QStringLiteral("Расписание в файл"),
         QStringLiteral("В разделе слотов есть кнопка, которая скачивает расписание простым текстом: дата, время "
                        "и кто записан, без пустых слотов.")},
        {QStringLiteral("◐"), QStringLiteral("Тема и оформление"),
         QStringLiteral("В настройках переключается тёмная и светлая тема, меняется масштаб интерфейса и ставится "
                        "PIN-код на вход в приложение.")},
    };
    return slides;
}

// Three slides, which makes a tour of 9 for a teacher.
const QList<Slide> &teacher_slides()
{
    static const QList<Slide> slides{
        {QStringLiteral("▥"), QStringLiteral("Журнал занятий"),
         QStringLiteral("В журнале — запросы на отмену, отметки «проведено» и «пропуск» и статистика по каждому "
                        "ученику.")},
        {QStringLiteral("＋"), QStringLiteral("Открытие слотов"),
         QStringLiteral("В слотах вы открываете свободное время, сразу несколько слотов, закрываете лишнее "
                        "и записываете ученика вручную.")},
        {QStringLiteral("◈"), QStringLiteral("Свои ученики"),
         QStringLiteral("В разделе учеников вы создаёте учеников и выдаёте им доступ: логин, пароль, разовый код "
                        "и QR-код.")},
    };
    return slides;
}

// Shared by two roles, admin and superadmin, so the texts have to hold for both.
const QList<Slide> &admin_slides()
{
    static const QList<Slide> slides{
        {QStringLiteral("◉"), QStringLiteral("Пользователи и роли"),
         QStringLiteral("В разделе пользователей есть фильтр по ролям: здесь создаются ученики и преподаватели, "
                        "выдаётся доступ и блокируются пользователи.")},
        {QStringLiteral("⌘"), QStringLiteral("Веб-панель школы"),
         QStringLiteral("Раздел панели открывает веб-панель школы в браузере: метрики, рассылки и журнал "
                        "событий.")},
        {QStringLiteral("⛨"), QStringLiteral("Безопасность и 2FA"),
         QStringLiteral("В пункте «Безопасность» настроек администратор включает двухфакторную защиту и читает "
                        "журнал входов.")},
    };
    return slides;
}

} // namespace

QList<Slide> build_slides(const QString &role)
{
    // A copy, not a reference: the += below must not grow the static list, or each further call
    // would return a longer tour.
    QList<Slide> slides = common_slides();
    // The comparison is exact, with no trimming or case folding: "Teacher" falls through to the
    // student's slides.
    if (role == QLatin1String("teacher"))
        slides += teacher_slides();
    else if (role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        slides += admin_slides();
    else
        slides += student_slides();
    return slides;
}

} // namespace OnboardingSlides
