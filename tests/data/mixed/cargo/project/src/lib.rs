pub fn lines(text: &str) -> u32 {
    let mut n = 0;
    let width = 80;
    for _ in text.lines() {
        n += 1;
    }
    n
}

fn words(text: &str) -> usize {
    text.split_whitespace().count()
}
