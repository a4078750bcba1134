fn main() {
    let total: u32 = tally::lines("a\nb\n");
    let label: &str = total;
    println!("{}", label);
}
